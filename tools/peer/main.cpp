// varnok-peer: the desktop client, whole (the launcher's boot, the shell, every screen), on the
// headless backend in real time, against a game server and chat relay, driven by one command a
// line on its standard input as a player's hands would drive it, for a check that puts it in one
// world with other clients (scripts/web/check-world.mjs). Each command gets one JSON line on the
// standard output: {"ok":true,...} or {"ok":false,"error":"..."}. A command's words are
// separated by tabs, so that a chat line may hold spaces.
//
//   login NAME PASSWORD  types them into the login panel, clicks 登陆 and waits for the ground
//                        with the player's own portrait: {"userId":N}
//   shown PATH           whether something shows: a path is names joined by "/", each found
//                        anywhere below the one before (as the page's Module.varnokShown)
//   click PATH           a click at the middle of what shows under the path
//   say TEXT             types TEXT into the chat's input line and presses Enter
//   chat                 the chat log: {"lines":[...]}, the entries as received (HTML), and
//                        {"text":"..."}, what the log shows
//   shot FILE            the stage as a PNG
//   quit                 ends the program (so does the end of the input)
#include "BotBoot.h"
#include "WorldAddress.h"
#include "common/center/PopCenter.h"
#include "common/view/AppLayer.h"
#include "engine/core/Loop.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Stage.h"
#include "engine/media/Sound.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/text/TextField.h"
#include "mygame/GameModule.h"
#include "mygame/GameModuleContext.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/vc/controlpanel/chat/ChatTextField.h"
#include "mygame/vc/login/view/LoginUI.h"
#include "mygame/vc/login/view/LoginView.h"

#include <nlohmann/json.hpp>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using json = nlohmann::json;

// The first object on the stage named by the path that shows (it and every container above it
// visible and not transparent).
const engine::DisplayObject* findShown(const engine::DisplayObject& o, std::string_view path) {
    if (!o.visible() || o.alpha() <= 0)
        return nullptr;
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
    const auto* c = dynamic_cast<const engine::DisplayContainer*>(&o);
    if (o.name() == first) {
        if (rest.empty())
            return &o;
        if (c)
            for (int i = 0; i < c->numChildren(); ++i)
                if (const auto* found = findShown(*c->getChildAt(i), rest))
                    return found;
    }
    if (c)
        for (int i = 0; i < c->numChildren(); ++i)
            if (const auto* found = findShown(*c->getChildAt(i), path))
                return found;
    return nullptr;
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

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> words;
    std::size_t from = 0;
    for (;;) {
        std::size_t tab = line.find('\t', from);
        words.push_back(line.substr(from, tab - from));
        if (tab == std::string::npos)
            return words;
        from = tab + 1;
    }
}

struct Peer {
    engine::Loop& loop;
    std::shared_ptr<engine::Stage> stage;
    std::shared_ptr<mygame::GameModule> game;
    bool done = false;

    void click(const engine::DisplayObject& o) {
        auto b = o.getBounds(nullptr);
        double x = b.x + b.width / 2, y = b.y + b.height / 2;
        stage->injectMouseMove(x, y);
        stage->injectMouseDown(x, y);
        stage->injectMouseUp(x, y);
    }
    // A click into the field, its text selected, the new text typed over it.
    void type(const std::shared_ptr<engine::TextField>& field, const std::string& text) {
        click(*field);
        field->setSelection(0, field->length());
        stage->injectTextInput(text);
    }
    std::shared_ptr<mygame::ChatTextField> chatPanel() {
        auto menu = common::AppLayer::app() ? common::AppLayer::app()->LAYER_MENU : nullptr;
        if (menu)
            for (auto& c : menu->children())
                if (auto v = std::dynamic_pointer_cast<mygame::ChatTextField>(c))
                    return v;
        return nullptr;
    }

    json login(const std::string& name, const std::string& password) {
        std::shared_ptr<mygame::LoginView> view;
        auto ready = [&] {
            std::vector<std::shared_ptr<mygame::LoginView>> found;
            collect(std::static_pointer_cast<engine::DisplayObject>(stage), found);
            for (auto& v : found)
                if (v->ui && v->ui->text_username && v->ui->text_username->stage())
                    view = v;
            auto& panels = common::PopCenter::getInstance()->panels();
            return view && !panels.empty() && panels.back() == view && view->mouseEnabled() &&
                   view->mouseChildren();
        };
        if (!loop.waitUntil(ready, 60000))
            return {{"ok", false}, {"error", "no login panel to type into within 60 s"}};
        type(view->ui->text_username, name);
        type(view->ui->text_password, password);
        click(*view->ui->btn_login);
        auto users = game->context()->injector()->get<mygame::UserModel>();
        auto onGround = [&] {
            auto me = users->me();
            return me && findShown(*stage, "MapInfoView") &&
                   findShown(*stage, "char_" + me->user_id + "/bitmap");
        };
        if (!loop.waitUntil(onGround, 60000))
            return {{"ok", false},
                    {"error", "the ground with the player's portrait did not show "
                              "within 60 s of the click"}};
        return {{"ok", true}, {"userId", users->me()->user_id}};
    }

    json say(const std::string& text) {
        auto chat = chatPanel();
        if (!chat || !chat->ui || !chat->ui->text_input)
            return {{"ok", false}, {"error", "no chat panel"}};
        type(chat->ui->text_input, text);
        stage->injectKeyDown(13, 13);
        stage->injectKeyUp(13, 13);
        return {{"ok", true}};
    }

    json chatLog() {
        auto chat = chatPanel();
        if (!chat || !chat->ui || !chat->ui->text_chat)
            return {{"ok", false}, {"error", "no chat panel"}};
        json lines = json::array();
        for (auto& l : chat->ui->text_chat->chatArray)
            lines.push_back(l);
        auto& field = chat->ui->text_chat->text_text;
        return {{"ok", true}, {"lines", lines}, {"text", field ? field->text() : ""}};
    }

    json handle(const std::string& line) {
        auto w = split(line);
        const std::string& c = w[0];
        if (c == "login" && w.size() == 3)
            return login(w[1], w[2]);
        if (c == "shown" && w.size() == 2)
            return {{"ok", true}, {"shown", findShown(*stage, w[1]) != nullptr}};
        if (c == "click" && w.size() == 2) {
            const auto* o = findShown(*stage, w[1]);
            if (!o)
                return {{"ok", false}, {"error", w[1] + " does not show"}};
            click(*o);
            return {{"ok", true}};
        }
        if (c == "say" && w.size() == 2)
            return say(w[1]);
        if (c == "chat" && w.size() == 1)
            return chatLog();
        if (c == "shot" && w.size() == 2) {
            stage->renderFrame();
            stage->backBuffer()->savePng(w[1]);
            return {{"ok", true}};
        }
        if (c == "quit" && w.size() == 1) {
            done = true;
            return {{"ok", true}};
        }
        return {{"ok", false}, {"error", "unknown command or wrong number of words: " + c}};
    }
};

} // namespace

int main(int argc, char** argv) {
    std::string base, server, chatHost;
    int chatPort = 8081;
    const char* usage =
        "Usage: varnok-peer --base DIR|URL --server URL --chat HOST:PORT\n"
        "The desktop client on the headless backend, driven by commands on standard input\n"
        "(login, shown, click, say, chat, shot, quit; see tools/peer/main.cpp), one JSON answer a "
        "line.\n";
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(usage, stdout);
            return 0;
        }
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--base")
            base = argv[i + 1];
        else if (a == "--server")
            server = argv[i + 1];
        else if (a == "--chat") {
            chatHost = argv[i + 1];
            auto colon = chatHost.rfind(':');
            chatPort = colon == std::string::npos ? 0 : std::atoi(chatHost.c_str() + colon + 1);
            chatHost.resize(colon == std::string::npos ? chatHost.size() : colon);
        } else {
            std::fprintf(stderr, "varnok-peer: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        }
    }
    if (base.empty() || server.empty() || chatHost.empty() || chatPort <= 0 || chatPort > 65535 ||
        (argc - 1) % 2 != 0) {
        std::fputs(usage, stderr);
        return 2;
    }
    engine::Mixer::forceNull(true);
    engine::Loop loop(engine::Loop::Time::Real);
    engine::Platform::install(std::make_shared<engine::headless::HeadlessPlatform>());
    auto stage = engine::make<engine::Stage>(900, 600);
    auto booted = bot::bootClient(stage, base, 60000);
    if (!booted.game) {
        std::fprintf(stderr, "varnok-peer: %s\n", booted.failure.c_str());
        return 1;
    }
    bot::pointClientAt(*booted.game, server, server + "/pics/", chatHost, chatPort);
    Peer peer{loop, stage, booted.game};
    std::printf("%s\n", json{{"ok", true}, {"ready", true}}.dump().c_str());
    std::fflush(stdout);
    std::string in;
    while (!peer.done) {
        loop.turn(20);
        pollfd p{0, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            continue;
        char buf[4096];
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0)
            break; // the end of the input
        in.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; !peer.done && (nl = in.find('\n')) != std::string::npos;) {
            std::string line = in.substr(0, nl);
            in.erase(0, nl + 1);
            json answer;
            try {
                answer = peer.handle(line);
            } catch (const std::exception& e) {
                answer = {{"ok", false}, {"error", e.what()}};
            }
            std::printf("%s\n", answer.dump().c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}
