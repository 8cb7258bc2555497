#pragma once
// One process, three listeners: the game API and the image site over HTTP, and the chat relay.
#include "chat/chat_bus.h"
#include "chat/chat_relay.h"
#include "clock.h"
#include "game/game_service.h"
#include "http/http_front.h"
#include "limit_defaults.h"
#include "storage/storage.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace server {

struct ServerConfig {
    std::string db; // where the world is stored (openStorage): a SQLite file or a postgresql:// URL
    // How long a call waits for a database server that went away (a restart) before it fails.
    std::int64_t dbReconnectWaitMs = limits::kDbReconnectWaitMs;
    std::filesystem::path tables;
    HttpConfig http;
    ChatConfig chat;
    GameConfig game;
    bool chatEnabled = true;
    std::optional<ChatBusConfig> chatBus; // one chat with the other nodes of the world
};

class VarnokServer {
public:
    // Opens (and migrates) the database and reads the tables; throws std::runtime_error with a
    // plain message when either fails.
    VarnokServer(ServerConfig config, Clock clock);
    ~VarnokServer();
    VarnokServer(const VarnokServer&) = delete;
    VarnokServer& operator=(const VarnokServer&) = delete;

    // Binds both listeners and starts serving in background threads. Throws std::runtime_error
    // naming every address that cannot be listened on (both, when both fail).
    void start();
    void stop();

    int httpPort() const { return httpPort_; }
    int chatPort() const { return chatPort_; }
    ChatRelay& chat() { return *chat_; }
    ChatBus* chatBus() { return bus_.get(); }
    HttpFront& http() { return *http_; }
    GameService& game() { return *game_; }
    Storage& storage() { return *storage_; }

private:
    ServerConfig config_;
    std::unique_ptr<Storage> storage_;
    std::unique_ptr<GameService> game_;
    std::unique_ptr<HttpFront> http_;
    std::unique_ptr<ChatRelay> chat_;
    std::unique_ptr<ChatBus> bus_;
    bool running_ = false;
    int httpPort_ = 0;
    int chatPort_ = 0;
};

} // namespace server
