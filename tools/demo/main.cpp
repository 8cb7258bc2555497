// varnok-demo: shows what the engine can do in one window (see DemoScene.h).
//
//   varnok-demo [--frames N] [--screenshot PATH] [--headless] [--assets DIR] [--mute] [--panel]
//               [--picture URL] [--size WxH]
//
// --frames N        run N frames, then exit (without it the window stays until closed; the
//                   headless engine runs 30 frames)
// --screenshot PATH write the stage as a PNG after the frames
// --headless        no window: the headless engine in virtual time
// --assets DIR      the folder with sound/ (default: the source tree's assets folder)
// --mute            play every sound at volume 0
// --panel           open the toolkit's panel at start (the fifth bar button opens it too)
// --picture URL     the picture the panel fetches (http(s); default: the local picture site)
// --size WxH        the window's (and stage's) size; the scene keeps its own at the top left
#include "DemoScene.h"

#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Stage.h"
#include "engine/media/Sound.h"
#include "engine/platform/headless/Headless.h"
#include "engine/platform/sdl/SdlPlatform.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Options {
    std::optional<long> frames;
    std::string screenshot;
    bool headless = false;
    bool mute = false;
    bool panel = false;
    std::string picture = demo::DemoScene::kPicture;
    std::string assets = VARNOK_DEMO_ASSETS;
    int width = demo::DemoScene::kWidth, height = demo::DemoScene::kHeight;
};

constexpr const char* kUsage =
    "Usage: varnok-demo [options]\n"
    "The engine demo: drag the portraits, type in the field, switch the music.\n\n"
    "  --frames N         run N frames (1 to 1000000), then exit\n"
    "  --screenshot PATH  write the stage as a PNG after the frames\n"
    "  --headless         no window: the headless engine in virtual time\n"
    "  --assets DIR       the folder with sound/ (default: the source tree's assets)\n"
    "  --mute             play every sound at volume 0\n"
    "  --panel            open the toolkit's panel at start (the fifth bar button opens it too)\n"
    "  --picture URL      the picture the panel fetches (http(s); default: the local picture\n"
    "                     site)\n"
    "  --size WxH         the window's size (100 to 8192 each way; the scene's own by default)\n"
    "  --help             this text\n";

// Returns the options, or an error message.
std::optional<Options> parse(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // The next argument, unless there is none or it is an option itself.
        auto value = [&](std::string_view name) -> const char* {
            if (i + 1 >= argc || std::string_view(argv[i + 1]).substr(0, 2) == "--") {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--mute") {
            o.mute = true;
        } else if (a == "--panel") {
            o.panel = true;
        } else if (a == "--picture") {
            const char* v = value(a);
            if (!v)
                return std::nullopt;
            o.picture = v;
        } else if (a == "--assets") {
            const char* v = value(a);
            if (!v)
                return std::nullopt;
            o.assets = v;
            if (o.assets.empty()) {
                error = "--assets needs a folder";
                return std::nullopt;
            }
        } else if (a == "--frames") {
            const char* v = value(a);
            if (!v)
                return std::nullopt;
            long n = 0;
            std::string_view s = v;
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
            if (ec != std::errc() || end != s.data() + s.size() || n < 1 || n > 1000000) {
                error =
                    "--frames needs a whole number from 1 to 1000000, not '" + std::string(s) + "'";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--screenshot") {
            const char* v = value(a);
            if (!v)
                return std::nullopt;
            o.screenshot = v;
            if (o.screenshot.empty()) {
                error = "--screenshot needs a file name";
                return std::nullopt;
            }
        } else if (a == "--size") {
            const char* v = value(a);
            if (!v)
                return std::nullopt;
            char tail = 0;
            if (std::sscanf(v, "%5dx%5d%c", &o.width, &o.height, &tail) != 2 || o.width < 100 ||
                o.height < 100 || o.width > 8192 || o.height > 8192) {
                error = "--size needs WxH from 100 to 8192, e.g. 1000x650, not '" + std::string(v) +
                        "'";
                return std::nullopt;
            }
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else {
            error = "unknown option " + std::string(a);
            return std::nullopt;
        }
    }
    return o;
}

void save(engine::Stage& stage, const std::string& path) {
    stage.renderFrame();
    stage.backBuffer()->savePng(path);
    engine::logInfo("screenshot written to " + path);
}

int runHeadless(const Options& o) {
    engine::headless::Headless h(o.width, o.height, 0x000000);
    h.platform().setTitle("Varnok engine demo");
    auto scene = engine::make<demo::DemoScene>(o.assets);
    scene->setPictureUrl(o.picture);
    h.stage()->addChild(scene);
    if (o.panel)
        scene->openPanel();
    // A picture from the network arrives on real I/O: give it a moment before the frames.
    if (o.panel)
        h.loop().waitUntil(
            [&] { return scene->panel() && scene->panel()->ui->container_pic->img(); }, 3000);
    h.frames(static_cast<int>(o.frames.value_or(30)));
    if (!o.screenshot.empty())
        h.screenshot(o.screenshot);
    return 0;
}

int runWindow(const Options& o) {
    engine::Loop loop;
    auto platform =
        engine::sdl::SdlPlatform::open({"Varnok engine demo", o.width, o.height, false, "",
                                        SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED});
    // Closes the window however this function ends.
    struct Close {
        std::shared_ptr<engine::sdl::SdlPlatform> p;
        ~Close() { p->close(); }
    } closer{platform};
    auto stage = engine::make<engine::Stage>(o.width, o.height);
    stage->setColor(0x000000);
    auto scene = engine::make<demo::DemoScene>(o.assets);
    scene->setPictureUrl(o.picture);
    stage->addChild(scene);
    if (o.panel)
        scene->openPanel();
    platform->attach(stage, loop);
    std::uint64_t counter = 0;
    if (o.frames) {
        const std::uint64_t last = loop.frameCount() + static_cast<std::uint64_t>(*o.frames);
        // After the stage has drawn and presented the frame.
        counter = loop.addFrameHandler(
            1000,
            [&loop, last] {
                if (loop.frameCount() >= last)
                    loop.quit();
            },
            "frame limit");
    }
    loop.run();
    if (counter)
        loop.removeFrameHandler(counter);
    if (!o.screenshot.empty())
        save(*stage, o.screenshot);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = parse(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "varnok-demo: %s (see --help)\n", error.c_str());
        return 2;
    }
    // A folder that is not there leaves the demo silent; it says so and goes on.
    if (std::error_code ec; !std::filesystem::is_directory(options->assets, ec)) {
        engine::logWarning("demo: no assets folder at " + options->assets + ", no sound");
        options->assets.clear();
    }
    // Virtual time has no place for a sound card: the headless demo plays on the null backend.
    if (options->headless)
        engine::Mixer::forceNull(true);
    engine::Mixer::instance().setMuted(options->mute);
    try {
        return options->headless ? runHeadless(*options) : runWindow(*options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnok-demo: %s\n", e.what());
        return 1;
    }
}
