#include "myapp/LauncherMain.h"

#include "common/system/SysSetting.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Stage.h"
#include "engine/loader/Fetcher.h"
#include "engine/platform/Platform.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

#ifndef VARNOK_DEFAULT_ASSETS
#define VARNOK_DEFAULT_ASSETS "assets"
#endif

namespace myapp {
namespace {

struct Options {
    std::string base;
    bool headless = false;
    int frames = 30;
    std::string screenshot;
    int width = 1000, height = 650;
};

void usage(const LauncherKind& k, std::FILE* out) {
    std::fprintf(out,
                 "Usage: %s [options]\n"
                 "%s\n\n"
                 "  --base DIR|URL     where config.xml and the resources are (default: the\n"
                 "                     install folder's assets)\n"
                 "  --headless         no window: boot in virtual time, render offscreen\n"
                 "  --frames N         with --headless: frames to render after the module is up (30)\n"
                 "  --screenshot PATH  with --headless: write the last frame as PNG\n"
                 "%s"
                 "  --help             this text\n",
                 k.program.c_str(),
                 k.web ? "The web preloader: a fixed 900 x 600 stage at 30 fps, meant to load "
                         "from a web server (--base http://HOST:PORT/...)."
                       : "The desktop launcher: a resizable window.",
                 k.web ? "" : "  --size WxH         the window's first size (1000x650)\n");
}

std::string defaultBase() {
    if (const char* env = std::getenv("VARNOK_ASSETS"); env && *env) return env;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (auto candidate : {exe.parent_path() / "assets", exe.parent_path() / ".." / "share" / "varnok"})
            if (std::filesystem::exists(candidate / "config.xml", ec)) return candidate.string();
    }
    return VARNOK_DEFAULT_ASSETS;
}

// Parses the command line; none after printing what is wrong (or the help, into `help`).
std::optional<Options> parse(int argc, char** argv, const LauncherKind& k, bool& help) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs a value\n", k.program.c_str(), name);
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (a == "--help" || a == "-h") {
            help = true;
            return std::nullopt;
        } else if (a == "--base") {
            auto v = value("--base");
            if (!v) return std::nullopt;
            o.base = *v;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            auto v = value("--frames");
            if (!v) return std::nullopt;
            char* end = nullptr;
            long n = std::strtol(v->c_str(), &end, 10);
            if (*end || n < 1 || n > 100000) {
                std::fprintf(stderr, "%s: --frames needs a number from 1 to 100000\n", k.program.c_str());
                return std::nullopt;
            }
            o.frames = static_cast<int>(n);
        } else if (a == "--screenshot") {
            auto v = value("--screenshot");
            if (!v) return std::nullopt;
            o.screenshot = *v;
        } else if (a == "--size" && !k.web) {
            auto v = value("--size");
            if (!v || std::sscanf(v->c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width < 100 ||
                o.height < 100 || o.width > 8192 || o.height > 8192) {
                std::fprintf(stderr, "%s: --size needs WxH, e.g. 1000x650\n", k.program.c_str());
                return std::nullopt;
            }
        } else {
            std::fprintf(stderr, "%s: unknown option %s (see --help)\n", k.program.c_str(), a.c_str());
            return std::nullopt;
        }
    }
    if ((!o.screenshot.empty()) && !o.headless) {
        std::fprintf(stderr, "%s: --screenshot needs --headless\n", k.program.c_str());
        return std::nullopt;
    }
    if (o.base.empty()) o.base = defaultBase();
    return o;
}

// A plain SDL window that shows the stage's frames (software blit of the back buffer).
class WindowPlatform : public engine::Platform {
public:
    explicit WindowPlatform(SDL_Window* w) : window_(w) {}
    void present(const engine::BitmapData& frame, const std::vector<engine::Rectangle>&) override {
        SDL_Surface* target = SDL_GetWindowSurface(window_);
        if (!target) return;
        std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> src(
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(frame.data()), frame.width(),
                                               frame.height(), 32, frame.stride() * 4,
                                               SDL_PIXELFORMAT_ARGB8888),
            SDL_FreeSurface);
        if (!src) return;
        SDL_SetSurfaceBlendMode(src.get(), SDL_BLENDMODE_NONE);
        SDL_BlitSurface(src.get(), nullptr, target, nullptr);
        SDL_UpdateWindowSurface(window_);
    }
    void setTitle(const std::string& t) override { SDL_SetWindowTitle(window_, t.c_str()); }

private:
    SDL_Window* window_;
};

int runHeadless(const Options& o, const LauncherKind& k) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    int w = k.web ? 900 : o.width, h = k.web ? 600 : o.height;
    auto stage = engine::make<engine::Stage>(w, h);
    if (k.web) {
        stage->setFrameRate(30);
        stage->setColor(0xaaaaaa);
    }
    auto launcher = k.create();
    std::string failure;
    launcher->onFailure = [&](const std::string& m) { failure = m; };
    stage->addChild(launcher);
    loop.waitUntil([&] { return !failure.empty() || launcher->state() == Launcher::State::Added; },
                   60000);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", k.program.c_str(), failure.c_str());
        return 1;
    }
    if (launcher->state() != Launcher::State::Added) {
        std::fprintf(stderr, "%s: the boot did not finish within 60 s\n", k.program.c_str());
        return 1;
    }
    loop.advance(o.frames * 1000.0 / stage->frameRate());
    if (!o.screenshot.empty()) {
        try {
            stage->backBuffer()->savePng(o.screenshot);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", k.program.c_str(), e.what());
            return 1;
        }
    }
    std::printf("%s: the game module is up\n", k.program.c_str());
    return 0;
}

int runWindow(const Options& o, const LauncherKind& k) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "%s: cannot open a window (%s); try --headless\n", k.program.c_str(),
                     SDL_GetError());
        return 1;
    }
    int w = k.web ? 900 : o.width, h = k.web ? 600 : o.height;
    std::unique_ptr<SDL_Window, void (*)(SDL_Window*)> window(
        SDL_CreateWindow("Varnok", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                         k.web ? 0 : SDL_WINDOW_RESIZABLE),
        SDL_DestroyWindow);
    if (!window) {
        std::fprintf(stderr, "%s: cannot open a window (%s); try --headless\n", k.program.c_str(),
                     SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 1;
    }
    engine::Platform::install(std::make_shared<WindowPlatform>(window.get()));
    int status = 0;
    {
        engine::Loop loop;
        auto stage = engine::make<engine::Stage>(w, h);
        if (k.web) {
            stage->setFrameRate(30);
            stage->setColor(0xaaaaaa);
        }
        auto launcher = k.create();
        launcher->onFailure = [&](const std::string& m) {
            std::fprintf(stderr, "%s: %s\n", k.program.c_str(), m.c_str());
            status = 1;
            loop.quit();
        };
        stage->addChild(launcher);
        auto pump = loop.addPoller(
            [&] {
                SDL_Event e;
                while (SDL_PollEvent(&e)) {
                    switch (e.type) {
                    case SDL_QUIT: loop.quit(); break;
                    case SDL_WINDOWEVENT:
                        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !k.web)
                            stage->resize(e.window.data1, e.window.data2);
                        break;
                    case SDL_MOUSEMOTION: stage->injectMouseMove(e.motion.x, e.motion.y); break;
                    case SDL_MOUSEBUTTONDOWN:
                        stage->injectMouseDown(e.button.x, e.button.y, e.button.button == SDL_BUTTON_RIGHT);
                        break;
                    case SDL_MOUSEBUTTONUP:
                        stage->injectMouseUp(e.button.x, e.button.y, e.button.button == SDL_BUTTON_RIGHT);
                        break;
                    default: break;
                    }
                }
            },
            10, "window events");
        loop.run();
        loop.removePoller(pump);
    }
    engine::Platform::install(nullptr);
    window.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return status;
}

} // namespace

int runLauncher(int argc, char** argv, const LauncherKind& kind) {
    bool help = false;
    auto o = parse(argc, argv, kind, help);
    if (help) {
        usage(kind, stdout);
        return 0;
    }
    if (!o) return 2;
    engine::Fetcher::setBase(o->base);
    return o->headless ? runHeadless(*o, kind) : runWindow(*o, kind);
}

} // namespace myapp

// Fontconfig keeps its configuration caches for the whole process and frees them never; under
// LeakSanitizer (the test build) that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\nleak:libglib\nleak:libgobject\nleak:libharfbuzz\n";
}
