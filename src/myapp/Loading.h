#pragma once
// The web preloader: the boot sequence on a fixed 900 x 600 stage at 30 fps, background
// 0xaaaaaa, with debug traces when something fails.
#include "myapp/Launcher.h"

namespace myapp {

class Loading : public Launcher {
public:
    Loading() : Launcher(true) {}
};

} // namespace myapp
