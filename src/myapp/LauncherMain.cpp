#include "myapp/LauncherMain.h"

#include "common/center/SoundSettings.h"
#include "common/system/SysSetting.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "engine/loader/FetchCache.h"
#include "engine/loader/Fetcher.h"
#include "engine/media/Sound.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/headless/Headless.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "myapp/ResourceWiring.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#ifndef VARNOK_DEFAULT_ASSETS
#define VARNOK_DEFAULT_ASSETS "assets"
#endif

namespace myapp {
namespace {

struct Options {
    std::string base;
    std::string ca; // a private certificate authority's PEM file
    bool headless = false;
    bool mute = false;
    bool verbose = false;
    int frames = 30;
    std::string screenshot;
    int width = 1000, height = 650;
};

void usage(const LauncherKind& k, std::FILE* out) {
    const std::string sizeLine =
        k.web
            ? std::string()
            : "  --size WxH         the window's first size (1000x650; from " +
                  std::to_string(Launcher::MIN_WIDTH) + "x" + std::to_string(Launcher::MIN_HEIGHT) +
                  " to " + std::to_string(Launcher::MAX_WIDTH) + "x" +
                  std::to_string(Launcher::MAX_HEIGHT) + ")\n";
    std::fprintf(
        out,
        "Usage: %s [options]\n"
        "%s\n\n"
        "  --base DIR|URL     where config.xml and the resources are (default: the\n"
        "                     install folder's assets); from a URL, the files are kept in\n"
        "                     ${XDG_CACHE_HOME:-~/.cache}/varnok and fetched again only\n"
        "                     when they changed\n"
        "  --ca FILE          verify the https servers and the chat over TLS against this\n"
        "                     PEM certificate authority instead of the system's store\n"
        "                     (setting.xml's caFile says the same; this wins)\n"
        "  --headless         no window: boot in virtual time, render offscreen\n"
        "  --frames N         with --headless: frames to render after the module is up (30)\n"
        "  --screenshot PATH  with --headless: write the last frame as PNG\n"
        "  --mute             no sound in this run (in the game Ctrl+M mutes and unmutes and\n"
        "                     Ctrl+Up/Down change the volume; those are kept for the next start)\n"
        "  --verbose          also the log's notes, such as a machine without a sound device\n"
        "%s"
        "  --help             this text\n",
        k.program.c_str(),
        k.web ? "The web preloader: a fixed 900 x 600 stage at 30 fps, meant to load "
                "from a web server (--base http://HOST:PORT/...)."
              : "The desktop launcher: a resizable window.",
        sizeLine.c_str());
}

std::string defaultBase() {
    if (const char* env = std::getenv("VARNOK_ASSETS"); env && *env)
        return env;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (auto candidate :
             {exe.parent_path() / "assets", exe.parent_path() / ".." / "share" / "varnok"})
            if (std::filesystem::exists(candidate / "config.xml", ec))
                return candidate.string();
    }
    return VARNOK_DEFAULT_ASSETS;
}

// Parses the command line; none after printing what is wrong (or the help, into `help`).
std::optional<Options> parse(int argc, char** argv, const LauncherKind& k, bool& help) {
    Options o;
    bool framed = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // The next argument, unless there is none or it is an option itself (never a value:
        // "--screenshot --help" must not write a file named "--help").
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= argc || std::string(argv[i + 1]).rfind("--", 0) == 0) {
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
            if (!v)
                return std::nullopt;
            o.base = *v;
        } else if (a == "--ca") {
            auto v = value("--ca");
            if (!v)
                return std::nullopt;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(*v, ec) || ::access(v->c_str(), R_OK) != 0) {
                std::fprintf(stderr, "%s: --ca %s is not a readable file\n", k.program.c_str(),
                             v->c_str());
                return std::nullopt;
            }
            o.ca = *v;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--frames") {
            auto v = value("--frames");
            if (!v)
                return std::nullopt;
            char* end = nullptr;
            long n = std::strtol(v->c_str(), &end, 10);
            if (*end || n < 1 || n > 100000) {
                std::fprintf(stderr, "%s: --frames needs a number from 1 to 100000\n",
                             k.program.c_str());
                return std::nullopt;
            }
            o.frames = static_cast<int>(n);
            framed = true;
        } else if (a == "--screenshot") {
            auto v = value("--screenshot");
            if (!v)
                return std::nullopt;
            o.screenshot = *v;
        } else if (a == "--size" && !k.web) {
            auto v = value("--size");
            if (!v)
                return std::nullopt;
            char tail = 0;
            if (std::sscanf(v->c_str(), "%5dx%5d%c", &o.width, &o.height, &tail) != 2 ||
                o.width < Launcher::MIN_WIDTH || o.height < Launcher::MIN_HEIGHT ||
                o.width > Launcher::MAX_WIDTH || o.height > Launcher::MAX_HEIGHT) {
                std::fprintf(stderr, "%s: --size needs WxH from %dx%d to %dx%d, e.g. 1000x650\n",
                             k.program.c_str(), Launcher::MIN_WIDTH, Launcher::MIN_HEIGHT,
                             Launcher::MAX_WIDTH, Launcher::MAX_HEIGHT);
                return std::nullopt;
            }
        } else {
            std::fprintf(stderr, "%s: unknown option %s (see --help)\n", k.program.c_str(),
                         a.c_str());
            return std::nullopt;
        }
    }
    // Options that only mean something in virtual time are refused, not ignored, in a window.
    for (auto [given, name] :
         {std::pair{!o.screenshot.empty(), "--screenshot"}, std::pair{framed, "--frames"}}) {
        if (given && !o.headless) {
            std::fprintf(stderr, "%s: %s needs --headless\n", k.program.c_str(), name);
            return std::nullopt;
        }
    }
    if (o.base.empty())
        o.base = defaultBase();
    return o;
}

// The stage of both launchers: the web preloader's is fixed at 900 x 600, 30 fps, 0xaaaaaa.
void setUpStage(engine::Stage& stage, const LauncherKind& k) {
    if (k.web) {
        stage.setFrameRate(30);
        stage.setColor(0xaaaaaa);
    }
}

// The player's volume and mute, kept from the last run, and their keys; --mute mutes this run
// only, whatever was kept.
void applySound(const Options& o, const std::shared_ptr<engine::Stage>& stage) {
    common::SoundSettings::load();
    if (o.mute)
        engine::Mixer::instance().setMuted(true);
    common::SoundSettings::installKeys(stage);
}

int runHeadless(const Options& o, const LauncherKind& k) {
    // Virtual time has no use for a sound device: sounds decode and play silently.
    engine::Mixer::forceNull(true);
    int w = k.web ? 900 : o.width, h = k.web ? 600 : o.height;
    engine::headless::Headless engine(w, h, k.web ? 0xaaaaaa : Launcher::BACKDROP);
    setUpStage(*engine.stage(), k);
    applySound(o, engine.stage());
    auto launcher = k.create();
    std::string failure;
    launcher->onFailure = [&](const std::string& m) { failure = m; };
    engine.stage()->addChild(launcher);
    // Loading waits on real I/O (files, HTTP); the bound only guards against a boot that never
    // ends, which the fetcher's own stall limit and the retries already rule out.
    engine.loop().waitUntil(
        [&] { return !failure.empty() || launcher->state() == Launcher::State::Added; }, 300000);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", k.program.c_str(), failure.c_str());
        return 1;
    }
    if (launcher->state() != Launcher::State::Added) {
        std::fprintf(stderr, "%s: the boot did not finish within 5 minutes\n", k.program.c_str());
        return 1;
    }
    engine.frames(o.frames);
    // A run never ends with a transfer cut short: the files the game asked for arrive (and are
    // kept, from a web base) before the last frame is drawn.
    if (engine.loop().waitUntil([] { return engine::HttpClient::shared().activeCount() == 0; },
                                60000))
        engine.frames(1);
    if (!o.screenshot.empty()) {
        try {
            engine.screenshot(o.screenshot);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", k.program.c_str(), e.what());
            return 1;
        }
    }
    std::printf("%s: the game module is up\n", k.program.c_str());
    return 0;
}

// The window's icon: img/icon.png of a local resource folder; none when the base is a URL.
std::string iconPath() {
    const std::string src = "img/icon.png";
    if (!engine::Fetcher::isLocal(src))
        return "";
    std::string path = engine::Fetcher::resolve(src);
    if (path.rfind("file://", 0) == 0)
        path.erase(0, 7);
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) ? path : "";
}

// Without a display SDL falls back to a driver whose window nobody sees ("offscreen"; "dummy"
// only on request). Such a window is only wanted when SDL_VIDEODRIVER asks for it by name.
bool invisibleDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver)
        return true;
    const std::string d = driver;
    if (d != "offscreen" && d != "dummy")
        return false;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return !asked || std::string(asked).find(d) == std::string::npos;
}

int runWindow(const Options& o, const LauncherKind& k) {
    engine::sdl::WindowOptions wo = windowOptions(k, o.width, o.height);
    std::shared_ptr<engine::sdl::SdlPlatform> platform;
    try {
        platform = engine::sdl::SdlPlatform::open(wo);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s; without a display, try --headless\n", k.program.c_str(),
                     e.what());
        return 1;
    }
    if (invisibleDriver()) {
        platform->close();
        std::fprintf(stderr,
                     "%s: cannot open a window: no display found (is DISPLAY set?); "
                     "without a display, try --headless\n",
                     k.program.c_str());
        return 1;
    }
    int status = 0;
    {
        engine::Loop loop;
        auto stage = engine::make<engine::Stage>(wo.width, wo.height);
        setUpStage(*stage, k);
        applySound(o, stage);
        auto launcher = k.create();
        launcher->onFailure = [&](const std::string& m) {
            std::fprintf(stderr, "%s: %s\n", k.program.c_str(), m.c_str());
            status = 1;
            loop.quit();
        };
        platform->attach(stage, loop);
        stage->addChild(launcher);
        loop.run(); // until the window is closed or the boot fails
        platform->detach();
    }
    platform->close();
    return status;
}

} // namespace

engine::sdl::WindowOptions windowOptions(const LauncherKind& k, int width, int height) {
    engine::sdl::WindowOptions wo;
    wo.title = "Varnok";
    wo.width = k.web ? 900 : width;
    wo.height = k.web ? 600 : height;
    wo.resizable = !k.web;
    wo.minWidth = Launcher::MIN_WIDTH;
    wo.minHeight = Launcher::MIN_HEIGHT;
    wo.iconPath = iconPath();
    return wo;
}

int runLauncher(int argc, char** argv, const LauncherKind& kind) {
    bool help = false;
    auto o = parse(argc, argv, kind, help);
    if (help) {
        usage(kind, stdout);
        return 0;
    }
    if (!o)
        return 2;
    // The log's notes (a machine without sound, at every start) are news only when asked for;
    // warnings, errors and the debug traces are written as before.
    if (!o->verbose)
        engine::setLogSink([](engine::LogLevel level, std::string_view message) {
            if (level == engine::LogLevel::Info)
                return;
            const char* name = level == engine::LogLevel::Debug     ? "debug"
                               : level == engine::LogLevel::Warning ? "warning"
                                                                    : "error";
            std::fprintf(stderr, "[%s] %.*s\n", name, static_cast<int>(message.size()),
                         message.data());
        });
    if (!o->ca.empty())
        pinAuthority(o->ca);
    engine::Fetcher::setBase(o->base);
    // From a web base, what was fetched is kept and only asked for again if it changed.
    if (engine::Fetcher::isHttp(o->base))
        engine::FetchCache::setFolder(engine::FetchCache::defaultFolder());
    return o->headless ? runHeadless(*o, kind) : runWindow(*o, kind);
}

} // namespace myapp
