#pragma once
// The command line and the run of both launchers (varnok and varnok-web).
#include "engine/platform/sdl/SdlPlatform.h"
#include "myapp/Launcher.h"

#include <functional>
#include <memory>
#include <string>

namespace myapp {

struct LauncherKind {
    std::string program; // "varnok" or "varnok-web"
    bool web = false;    // fixed 900 x 600 stage at 30 fps, background 0xaaaaaa
    std::function<std::shared_ptr<Launcher>()> create;
};

// The window a launcher opens: the web preloader's fixed at 900 x 600; the desktop launcher's of
// the given first size, resizable, and never laid out below Launcher::MIN_WIDTH x MIN_HEIGHT.
engine::sdl::WindowOptions windowOptions(const LauncherKind& kind, int width, int height);

// Returns the process's exit status: 0 after a normal run, 1 when the boot failed, 2 for a
// wrong command line.
int runLauncher(int argc, char** argv, const LauncherKind& kind);

} // namespace myapp
