// The desktop launcher, run as varnok runs (the same command line, window and boot), for the
// Xvfb tests of its window. It reports on standard output what the game shows:
//   ready WINDOW                     the login panel is up (WINDOW: the X window's id)
//   layout window=WxH stage=WxH login=X,Y
//                                    after every change of the window's size, once the game has
//                                    laid itself out again (login: the login panel's centre)
//   pixel X Y RRGGBB                 two points of the login panel as the window surface holds
//                                    them (window coordinates), after each layout line
// and ends, as when the window is closed, once its standard input closes.
//   launcher-window-probe [varnok's options]
#include "common/center/PopCenter.h"
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "myapp/Launcher.h"
#include "myapp/LauncherMain.h"
#include "mygame/vc/login/view/LoginView.h"

#include <SDL2/SDL_syswm.h>

#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace {

bool g_sizeChanged = false;

// Runs inside SDL's event pump, before the platform hands the event to the stage.
int watchWindow(void*, SDL_Event* e) {
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        g_sizeChanged = true;
    return 0;
}

std::shared_ptr<mygame::LoginView> readyLogin() {
    auto& panels = common::PopCenter::getInstance()->panels();
    if (panels.size() != 1)
        return nullptr;
    auto login = std::dynamic_pointer_cast<mygame::LoginView>(panels[0]);
    if (!login || !login->ui || !login->ui->visible() || login->alpha() < 1 ||
        login->ui->alpha() < 1)
        return nullptr;
    return login;
}

// Ends the run as closing the window does.
void quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// Watches the game from inside the launcher's loop.
class Reporter {
public:
    void onFrame(myapp::Launcher& launcher);

private:
    bool ready_ = false;
    bool watching_ = false;
};

} // namespace

namespace {

void Reporter::onFrame(myapp::Launcher& launcher) {
    auto* platform = dynamic_cast<engine::sdl::SdlPlatform*>(&engine::Platform::current());
    auto* stage = launcher.stage();
    if (!platform || !stage)
        return;
    if (!watching_) {
        watching_ = true;
        SDL_AddEventWatch(&watchWindow, nullptr);
        // Closing the standard input closes the window.
        engine::Loop::current().watchFd(0, POLLIN, [](short) {
            char buf[256];
            if (::read(0, buf, sizeof buf) <= 0)
                quit();
        });
    }
    auto login = readyLogin();
    if (!login)
        return;
    if (!ready_) {
        ready_ = true;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(platform->window(), &info) || info.subsystem != SDL_SYSWM_X11) {
            std::fprintf(stderr, "launcher-window-probe: not an X11 window: %s\n", SDL_GetError());
            quit();
            return;
        }
        std::printf("ready %lu\n", static_cast<unsigned long>(info.info.x11.window));
        std::fflush(stdout);
    }
    if (!g_sizeChanged)
        return;
    g_sizeChanged = false;
    const int x = static_cast<int>(std::lround(login->x()));
    const int y = static_cast<int>(std::lround(login->y()));
    std::printf("layout window=%dx%d stage=%dx%d login=%d,%d\n", platform->width(),
                platform->height(), stage->stageWidth(), stage->stageHeight(), x, y);
    // The panel's plain ground beside the logo, and its golden frame at the top.
    for (auto [px, py] : {std::pair{x - 150, y - 110}, std::pair{x, y - 160}})
        std::printf("pixel %d %d %06X\n", px, py, platform->surfacePixel(px, py));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    auto reporter = std::make_shared<Reporter>();
    myapp::LauncherKind kind;
    kind.program = "varnok";
    kind.create = [reporter] {
        auto launcher = engine::make<myapp::Launcher>(false);
        std::weak_ptr<myapp::Launcher> weak = launcher;
        launcher->addEventListener(
            engine::Event::ENTER_FRAME,
            engine::Callback<engine::Event&>([reporter, weak](engine::Event&) {
                if (auto l = weak.lock())
                    reporter->onFrame(*l);
            }));
        return launcher;
    };
    const int status = myapp::runLauncher(argc, argv, kind);
    SDL_DelEventWatch(&watchWindow, nullptr);
    return status;
}
