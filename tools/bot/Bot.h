#pragma once
// One headless player made of the game client: the desktop launcher's boot of the resource folder
// (through AppShell to the network and game modules), then the game module's own models, driven
// the way a player's clicks drive them, over the real remote pipeline and the chat connection,
// in real time on the headless backend.
//
// A bot registers (or logs in when its name exists), looks at its site, connects to the chat
// (which the chat model makes again by itself when it is lost, as in the game),
// and until its time is up walks, changes site, fights whoever stands there, spends its points,
// levels up, looks at the ranking and the world, and chats, with a pause between actions as a
// player would make. It prints one line per thing it did and per failure it met.
#include "BotStats.h"

#include <cstdio>
#include <string>

namespace bot {

struct BotConfig {
    int index = 0;
    std::string name;     // unique on the server, at most 16 characters
    std::string password; // never printed
    std::string base;     // the resource folder or URL the launcher boots
    std::string server;   // the game server's base URL, e.g. http://127.0.0.1:8080
    std::string pics;     // the picture prefix the server allows, ending in "/"
    std::string chatHost = "127.0.0.1";
    int chatPort = 8081;
    double seconds = 10;
    double thinkMs = 500; // mean pause between two actions
    unsigned seed = 1;
};

class Bot {
public:
    explicit Bot(BotConfig config, std::FILE* out) : c_(std::move(config)), out_(out) {}
    // Plays until the time is up; returns what happened. Never throws.
    BotStats run();

private:
    struct Session; // one run's game parts and its actions (Bot.cpp)

    void say(const std::string& line);
    void fail(const std::string& line);
    void unhandled(const std::string& line);

    BotConfig c_;
    std::FILE* out_;
    BotStats stats_;
};

} // namespace bot
