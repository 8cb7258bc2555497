// varnok: the desktop launcher.
#include "engine/display/DisplayObject.h"
#include "myapp/LauncherMain.h"

// The desktop variant of the boot sequence: it sets top-left alignment and no scaling on the
// stage before anything else (the shared Launcher does so for every non-web launcher).
class VarnokApp : public myapp::Launcher {
public:
    VarnokApp() : Launcher(false) {}
};

int main(int argc, char** argv) {
    myapp::LauncherKind kind;
    kind.program = "varnok";
    kind.web = false;
    kind.create = [] { return engine::make<VarnokApp>(); };
    return myapp::runLauncher(argc, argv, kind);
}
