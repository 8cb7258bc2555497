#pragma once
// Points a booted client at a world on other addresses than its settings file names: the game
// server's base (its API under /index.php?/), the allowed picture prefix and the chat relay.
#include <string>

namespace mygame {
class GameModule;
}

namespace bot {

// `server` like "http://127.0.0.1:8080" (no trailing "/"), `pics` ending in "/"; an empty chat
// host keeps the settings file's.
void pointClientAt(mygame::GameModule& game, const std::string& server, const std::string& pics,
                   const std::string& chatHost, int chatPort);

} // namespace bot
