// varnok-startup-probe: the desktop client booted on the headless backend in real time, timed
// from the process's own start (the kernel's start time of this process) to the login panel
// accepting input: the panel on the stage with its name field built and in front (the login
// group loaded, its loading panel gone) with its input on (its fade-in ended), in a frame drawn
// (loginMs); loginNextFrameMs is the frame after that one, which earlier probes reported.
// Optionally it then logs in through the panel (typing into its fields and clicking its button)
// and waits for the ground view with a number of characters, each with its portrait. Prints one
// JSON line:
//   {"loginMs":..., "loginRssMb":..., "moduleMs":..., "frontMs":..., "longestFrameMs":...,
//    "longestFrameWhat":..., "groundMs":..., "groundReadyMs":..., "groundRssMb":...,
//    "characters":...}
// mainMs: main() reached (the shared libraries loaded); moduleMs: the game module is up; frontMs:
// the login panel is in front (its fade-in starts); groundMs: from the click to the last portrait
// shown (the ground is built hidden behind the login panel's fade and shows when it ends);
// groundReadyMs: from the click to the last portrait in, shown or not yet; fadeStartMs: to the
// login panel's success fade begun (the log-in's reply in); groundShownMs: to the ground shown
// (the fade ended), all within a turn of the loop. longestFrameMs: the
// longest the loop's thread went without coming back to wait (so without a frame), from the start
// to the login panel or, with a log-in, to the ground; longestFrameWhat: the handler that took most
// of that turn. bench/play/startup.py runs it cold and warm, from a folder and from the server's
// /client/.
#include "BotBoot.h"
#include "WorldAddress.h"
#include "common/center/PopCenter.h"
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "engine/media/Sound.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/text/TextField.h"
#include "mygame/GameModule.h"
#include "mygame/GameModuleContext.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/ui/FloatButton.h"
#include "mygame/vc/ground/character/CharacterView.h"
#include "mygame/vc/login/view/LoginUI.h"
#include "mygame/vc/login/view/LoginView.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Milliseconds since this process was started, by the kernel's clock of process start times.
double sinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto close = text.rfind(')');
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long start = 0;
    for (int i = 3; i <= 22 && rest >> field; ++i)
        if (i == 22)
            start = std::stoull(field);
    double startMs = 1000.0 * double(start) / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - startMs;
}

double rssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

template <class T>
void collect(const std::shared_ptr<engine::DisplayObject>& o,
             std::vector<std::shared_ptr<T>>& out) {
    if (auto t = std::dynamic_pointer_cast<T>(o))
        out.push_back(t);
    if (auto c = std::dynamic_pointer_cast<engine::DisplayContainer>(o))
        for (auto& child : c->children())
            collect(child, out);
}

// On the stage and shown: it and every container above it visible (the ground is built hidden
// behind the fading login panel, and shows when the fade ends).
bool shown(const engine::DisplayObject& o) {
    if (!o.stage())
        return false;
    for (const engine::DisplayObject* p = &o; p; p = p->parent())
        if (!p->visible())
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const double mainMs = sinceProcessStart(); // the libraries loaded and their constructors run
    std::string base, name, password, server, chatHost;
    int chatPort = 8081;
    int characters = 0;
    double groundSeconds = 0;
    const char* usage =
        "Usage: varnok-startup-probe --base DIR|URL [--server URL --chat HOST:PORT]\n"
        "  [--login NAME --password PASSWORD --characters N [--ground-seconds S]]\n"
        "Boots the desktop client headless in real time and prints, as one JSON line, the\n"
        "milliseconds from the process's start to the login panel accepting input (and, with\n"
        "--login, to the ground view with N characters) and the resident memory. With\n"
        "--ground-seconds, the process's CPU per frame over S seconds on the ground.\n";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--base")
            base = argv[i + 1];
        else if (a == "--login")
            name = argv[i + 1];
        else if (a == "--password")
            password = argv[i + 1];
        else if (a == "--server")
            server = argv[i + 1];
        else if (a == "--chat") {
            chatHost = argv[i + 1];
            if (auto colon = chatHost.rfind(':'); colon != std::string::npos) {
                chatPort = std::atoi(chatHost.c_str() + colon + 1);
                chatHost.resize(colon);
            }
        } else if (a == "--characters")
            characters = std::atoi(argv[i + 1]);
        else if (a == "--ground-seconds")
            groundSeconds = std::atof(argv[i + 1]);
    }
    if (base.empty() || (argc - 1) % 2 != 0) {
        std::fputs(usage, stderr);
        return 2;
    }
    engine::Mixer::forceNull(true);
    engine::Loop loop(engine::Loop::Time::Real);
    engine::Platform::install(std::make_shared<engine::headless::HeadlessPlatform>());
    auto stage = engine::make<engine::Stage>(1000, 650);
    auto booted = bot::bootClient(stage, base, 60000);
    if (!booted.game) {
        std::fprintf(stderr, "varnok-startup-probe: %s\n", booted.failure.c_str());
        return 1;
    }
    // A world on other ports than the deployment's.
    if (!server.empty())
        bot::pointClientAt(*booted.game, server, server + "/pics/", chatHost, chatPort);
    const double moduleMs = sinceProcessStart();
    double frontMs = 0;
    std::shared_ptr<mygame::LoginView> login;
    auto ready = [&] {
        std::vector<std::shared_ptr<mygame::LoginView>> found;
        collect(std::static_pointer_cast<engine::DisplayObject>(stage), found);
        for (auto& v : found)
            if (v->ui && v->ui->text_username && v->ui->text_username->stage())
                login = v;
        // Usable once the login group has loaded (its loading panel gone, the login panel the one
        // in front) and the panel's fade-in has ended, which turns its input on.
        auto& panels = common::PopCenter::getInstance()->panels();
        if (!login || panels.empty() || panels.back() != login)
            return false;
        if (frontMs == 0)
            frontMs = sinceProcessStart();
        return login->mouseEnabled() && login->mouseChildren();
    };
    // The first frame drawn with its input on: the fade-in's tween ends in a frame tick before
    // that tick's render pass, so the frame showing the panel whole is the one of the same tick.
    // A phase after the render pass sees it; a check between the loop's turns would come a turn
    // later and then had to wait for the next frame, one frame interval after the panel showed.
    double loginMs = 0;
    auto afterRender = loop.addFrameHandler(
        engine::Stage::kRenderFrameOrder + 1,
        [&] {
            if (loginMs == 0 && ready())
                loginMs = sinceProcessStart();
        },
        "probe: login panel drawn");
    bool drawn = loop.waitUntil(
        [&] {
            ready(); // between turns too, for frontMs
            return loginMs > 0;
        },
        60000);
    loop.removeFrameHandler(afterRender);
    if (!drawn) {
        std::fprintf(stderr, "varnok-startup-probe: no login panel within 60 s\n");
        return 1;
    }
    // The frame after it, as earlier probes counted (their figures are comparable with this).
    auto frames = loop.frameCount();
    loop.waitUntil([&] { return loop.frameCount() > frames; }, 1000);
    nlohmann::json out = {{"loginMs", loginMs},    {"loginNextFrameMs", sinceProcessStart()},
                          {"loginRssMb", rssMb()}, {"mainMs", mainMs},
                          {"moduleMs", moduleMs},  {"frontMs", frontMs}};
    auto longest = [&] {
        out["longestFrameMs"] = loop.turnStats().longestMs;
        out["longestFrameWhat"] = loop.turnStats().longestWhat;
        out["longestFrameWhatMs"] = loop.turnStats().longestWhatMs;
    };
    longest();

    if (!name.empty()) {
        login->ui->text_username->setText(name);
        login->ui->text_password->setText(password);
        auto b = login->ui->btn_login->getBounds(stage.get());
        double x = b.x + b.width / 2, y = b.y + b.height / 2;
        stage->injectMouseMove(x, y);
        stage->injectMouseDown(x, y);
        stage->injectMouseUp(x, y);
        auto start = std::chrono::steady_clock::now();
        auto sinceClick = [&] {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                             start)
                .count();
        };
        std::vector<std::shared_ptr<mygame::CharacterView>> views;
        double readyMs = 0, fadeMs = 0, shownMs = 0;
        bool seen = loop.waitUntil(
            [&] {
                if (fadeMs == 0 && login->alpha() < 1)
                    fadeMs = sinceClick();
                if (shownMs == 0)
                    for (auto& c : views)
                        if (shown(*c)) {
                            shownMs = sinceClick();
                            break;
                        }
                views.clear();
                collect(std::static_pointer_cast<engine::DisplayObject>(stage), views);
                int in = 0, drawn = 0;
                for (auto& c : views)
                    if (c->stage() && c->bitmap && c->bitmap->bitmapData()) {
                        ++in;
                        drawn += shown(*c) ? 1 : 0;
                    }
                if (readyMs == 0 && in >= characters)
                    readyMs = sinceClick();
                return drawn >= characters;
            },
            30000);
        out["groundMs"] = sinceClick();
        out["groundReadyMs"] = readyMs;
        out["fadeStartMs"] = fadeMs;
        out["groundShownMs"] = shownMs;
        longest();
        // Let the portraits' frames settle before reading the memory.
        loop.waitUntil([] { return false; }, 500);
        out["groundRssMb"] = rssMb();
        out["characters"] = views.size();
        auto me = booted.game->context()->injector()->get<mygame::UserModel>()->me();
        out["loggedIn"] = me != nullptr;
        if (!seen)
            out["groundIncomplete"] = true;
        // The ground standing with its characters: the process's CPU (every thread) per frame
        // of the loop, the figure the browser build's page is held to (scripts/web/README.md).
        if (groundSeconds > 0) {
            auto cpuMs = [] {
                timespec t{};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
                return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
            };
            const double cpu0 = cpuMs();
            const auto frames0 = loop.frameCount();
            loop.waitUntil([] { return false; }, static_cast<int>(groundSeconds * 1000));
            const auto frames = loop.frameCount() - frames0;
            out["groundFrames"] = frames;
            out["groundFrameCpuMs"] = frames ? (cpuMs() - cpu0) / double(frames) : 0.0;
        }
    }
    std::printf("%s\n", out.dump().c_str());
    return 0;
}
