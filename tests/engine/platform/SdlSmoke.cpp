// A real window for the Xvfb smoke test: a blue stage with a red rectangle at (50,40) 60x30.
// Once the frame is on screen it prints "ready X Y" (the window's place on the screen) and keeps
// the window up until its standard input closes, so the test can read the screen from outside.
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Shape.h"
#include "engine/display/Stage.h"
#include "engine/platform/sdl/SdlPlatform.h"

#include <cstdio>
#include <poll.h>
#include <unistd.h>

using namespace engine;

int main() {
    try {
        Loop loop;
        auto platform = sdl::SdlPlatform::open({"varnok smoke", 200, 150, false, "", 0, 0});
        auto stage = make<Stage>(200, 150);
        stage->setColor(0x2040c0);
        auto box = make<Shape>();
        box->graphics().beginFill(0xe01010);
        box->graphics().drawRect(0, 0, 60, 30);
        box->setPosition(50, 40);
        stage->addChild(box);
        platform->attach(stage, loop);

        bool announced = false;
        auto ready = loop.addFrameHandler(
            200,
            [&] {
                // A few frames in, so that the window is mapped and the frame has been shown.
                if (announced || loop.frameCount() < 5 || platform->presentCount() == 0)
                    return;
                announced = true;
                int x = 0, y = 0;
                SDL_GetWindowPosition(platform->window(), &x, &y);
                std::printf("ready %d %d %06X\n", x, y, platform->surfacePixel(60, 50));
                std::fflush(stdout);
            },
            "announce");
        loop.watchFd(
            STDIN_FILENO, POLLIN,
            [&](short) {
                char buf[64];
                if (::read(STDIN_FILENO, buf, sizeof buf) <= 0)
                    loop.quit();
            },
            "stdin");
        loop.setTimeout(15000, [&] {
            logError("smoke window: nobody closed the window within 15 s");
            loop.quit();
        });
        loop.run();
        loop.removeFrameHandler(ready);
        stage.reset();
        platform->close();
        return announced ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "smoke window: %s\n", e.what());
        return 1;
    }
}
