// Fuzz target of the server's request handling below HTTP: an endpoint, a body and a Cookie
// header, each any bytes, go through the cookie reader and the game service against a real
// SQLite world (seeded, with a logged-in player's session among the tokens tried), and always
// give a reply: a JSON object with a result code, or the text of a reply the server writes
// straight; nothing throws, and the world stays readable.
#include "game/game_service.h"
#include "game/reply_json.h"
#include "game/static_tables.h"
#include "http/http_front.h"
#include "storage/storage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#ifndef VARNOK_SOURCE_DIR
#define VARNOK_SOURCE_DIR "."
#endif

namespace {

struct World {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("varnok-fuzz-server-" + std::to_string(::getpid()));
    std::unique_ptr<server::Storage> db;
    std::unique_ptr<server::GameService> game;
    std::string session;
    std::int64_t now = 1'800'000'000'000;

    World() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        db = server::openStorage((dir / "v.db").string());
        server::GameConfig config;
        config.hashCost = server::HashCost::Test;
        config.seed = 7;
        game = std::make_unique<server::GameService>(
            *db, server::StaticTables::load(std::filesystem::path(VARNOK_SOURCE_DIR) / "assets"),
            config, [this] { return now; });
        game->prepare();
        const std::string login =
            R"({"name":"fuzzer","password":"0123456789abcdef0123456789abcdef"})";
        game->handle(
            "user/register",
            R"({"name":"fuzzer","password":"0123456789abcdef0123456789abcdef","img":"http://127.0.0.1:8080/pics/players/hero01.png","info":"x"})",
            std::nullopt);
        auto reply = game->handle("user/login", login, std::nullopt);
        if (reply.newSessionToken)
            session = *reply.newSessionToken;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    // endpoint \n cookie \n body
    const std::string in(reinterpret_cast<const char*>(data), size);
    const std::size_t a = in.find('\n');
    const std::size_t b = a == std::string::npos ? std::string::npos : in.find('\n', a + 1);
    const std::string endpoint = in.substr(0, a);
    std::string cookie = a == std::string::npos ? "" : in.substr(a + 1, b - a - 1);
    const std::string body = b == std::string::npos ? "" : in.substr(b + 1);
    // A cookie of "@" stands for the logged-in player's own session.
    if (cookie == "@")
        cookie = std::string(server::kSessionCookie) + "=" + world.session;
    std::optional<std::string> token = server::sessionFromCookieHeader(cookie);
    world.now += 1000; // time moves on, so cool-downs pass
    server::ApiReply reply = world.game->handle(endpoint, body, token);
    if (reply.text.empty()) {
        if (!reply.body.is_object() || !reply.body.contains("s") || !reply.body["s"].is_number())
            std::abort();
        // As the front writes it (bytes that are not UTF-8, echoed from the request, replaced).
        if (server::clientJson(reply.body).front() != '{')
            std::abort();
    } else if (reply.text.front() != '{') {
        std::abort();
    }
    return 0;
}
