// varnok-web: the web preloader.
#include "engine/display/DisplayObject.h"
#include "myapp/LauncherMain.h"
#include "myapp/Loading.h"

int main(int argc, char** argv) {
    myapp::LauncherKind kind;
    kind.program = "varnok-web";
    kind.web = true;
    // Called only once the command line is accepted and the base is set, so --help builds no
    // launcher.
    kind.create = [] { return engine::make<myapp::Loading>(); };
    return myapp::runLauncher(argc, argv, kind);
}
