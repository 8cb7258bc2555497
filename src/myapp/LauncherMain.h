#pragma once
// The command line and the run of both launchers (varnok and varnok-web).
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

// Returns the process's exit status: 0 after a normal run, 1 when the boot failed, 2 for a
// wrong command line.
int runLauncher(int argc, char** argv, const LauncherKind& kind);

} // namespace myapp
