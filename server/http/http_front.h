#pragma once
// The HTTP listener: the game API under /index.php?/<endpoint>, the image site under /pics/ and
// an optional client resource folder under /client/.
#include "game/game_service.h"

#include <filesystem>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace server {

struct HttpConfig {
    std::string host = "127.0.0.1";
    int port = 8080; // 0: any free port
    std::filesystem::path pics;
    std::filesystem::path client; // empty: /client/ is not served
    std::string imgPrefix;
    size_t maxBody = 64 * 1024;
};

inline constexpr const char* kSessionCookie = "vnk_session";

class HttpFront {
public:
    HttpFront(GameService& game, HttpConfig config);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Binds the listening socket; returns the port. Throws std::runtime_error when it cannot.
    int bind();
    // Serves until stop(); call from the thread that should run the listener.
    void serve();
    void stop();

private:
    void routes();

    GameService& game_;
    HttpConfig config_;
    std::unique_ptr<httplib::Server> http_;
};

// The value of the session cookie in a Cookie header, if any.
std::optional<std::string> sessionFromCookieHeader(const std::string& header);

} // namespace server
