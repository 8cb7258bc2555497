#pragma once
// The screens' tests drive the real client against the real varnok-server: the server runs in the
// test process on ephemeral loopback ports with a temporary database, its image site serving the
// shipped pictures plus the test's own; the client is the desktop launcher booting the shipped
// resources (their setting.xml pointed at that server) on the headless harness, in virtual time.
//
//     screentest::World world;                 // the server
//     screentest::Game game(world);            // the client, booted to the login panel
//     game.login("lin", "secret");             // through the login panel's fields and button
//     game.h.clickObject(...);
#include "common/view/AppLayer.h"
#include "engine/platform/headless/Harness.h"
#include "engine/text/TextField.h"
#include "engine/util/Md5.h"
#include "myapp/Launcher.h"
#include "mygame/GameModule.h"
#include "server_fixture.h"

#include <filesystem>
#include <memory>
#include <string>

namespace mygame {
class UserModel;
class MapModel;
class ChatModel;
} // namespace mygame

namespace screentest {

// The server, with the shipped pictures and the test pictures under /pics/test/.
struct World {
    World();
    ~World();
    servertest::TempDir dir;
    std::unique_ptr<server::VarnokServer> server;
    int port = 0;
    std::string pics;   // "http://127.0.0.1:<port>/pics/"
    std::string header; // the game API's base
    std::int64_t nowMs = 1'700'000'000'000;
    // Writes a picture file under /pics/test/ and returns its address.
    std::string picture(const std::string& name, const std::string& bytes);
    // Writes one column of a user straight into the database, to set a scene. The column name
    // comes from the test itself.
    void setUser(const std::string& userId, const std::string& column, std::int64_t value);
    // Registers a player over HTTP, outside the client, with the password as the client sends it
    // (its MD5) and a shipped portrait; the reply's result code.
    int registerPlayer(const std::string& name, const std::string& password,
                       const std::string& portrait = "players/hero02.png",
                       const std::string& info = "") {
        servertest::Client c(port);
        return c
            .call("user/register", {{"name", name},
                                    {"password", engine::md5Hex(password)},
                                    {"img", pics + portrait},
                                    {"info", info}})["s"]
            .get<int>();
    }
};

// The view of type V on the menu layer (the control bar, the site caption, the chat), or null.
template <class V> std::shared_ptr<V> onMenu() {
    for (auto& c : common::AppLayer::app()->LAYER_MENU->children())
        if (auto v = std::dynamic_pointer_cast<V>(c))
            return v;
    return nullptr;
}

// An RGBA PNG of w x h, every pixel of the given alpha.
std::string png(int w, int h, unsigned alpha = 0xff);

// Points the module's chat model at the test relay (its own file: the chat socket's and the
// loaders' headers cannot meet in one file).
void pointChatAt(mygame::GameModule& module, int port);

// One player's client.
struct Game {
    explicit Game(World& world);
    ~Game();
    World& world;
    servertest::TempDir home; // the client's resource folder and local storage
    engine::headless::Harness h{900, 600};
    std::shared_ptr<myapp::Launcher> launcher;

    std::shared_ptr<mygame::GameModule> module() const;
    std::shared_ptr<mygame::UserModel> users() const;
    std::shared_ptr<mygame::MapModel> maps() const;

    // Real I/O until done() holds (virtual time stands still), at most 10 s of real time.
    bool waitFor(const std::function<bool()>& done, double ms = 10000);
    // Virtual time in frames, with real I/O between them, until done() holds. While an HTTP
    // transfer of the client is open the clock waits for it: a reply takes no virtual time, so
    // however busy the machine, the same frames see the same replies. Only a transfer that stays
    // open longer than kOpenTransferGuardMs of real time in one call lets the frames go on.
    bool runUntil(const std::function<bool()>& done, double maxVirtualMs = 20000);
    static constexpr double kOpenTransferGuardMs = 60000;
    // Lets every panel finish its fade.
    void settle() { h.advance(400); }

    // The topmost pop-up panel's text, or "".
    std::string topPanelText() const;
    std::size_t panelCount() const;
    // The name and password typed into the login panel, then its button.
    void typeInto(const std::shared_ptr<engine::TextField>& field, const std::string& text);
    void clickButton(const std::shared_ptr<engine::DisplayObject>& button);
    // Boots to the ready login panel (resources loaded, music started).
    void toLoginPanel();
    // Logs in through the panel and waits for the ground's first site with its picture, its
    // edge buttons and every character's portrait (groundShown()).
    void login(const std::string& name, const std::string& password);
};

// Another player, outside the client: its own HTTP session and a chat connection.
struct Peer {
    Peer(World& world, const std::string& name, const std::string& portrait);
    ~Peer();
    servertest::Client http;
    std::string name;
    nlohmann::json login;
    int chat = -1;
    void say(const std::string& bytes);
};

} // namespace screentest
