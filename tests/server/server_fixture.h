#pragma once
// Starts a real varnok-server in the test process on ephemeral loopback ports with a temp
// database, and talks to it over real HTTP the way the game client does.
#include "varnok_server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace servertest {

using nlohmann::json;

// A temp folder removed with the object.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path;
};

// A small valid RGBA PNG, encoded here with zlib.
std::string makePng(int width, int height);
// The PNG of an RGBA image: `rgba` holds width x height x 4 bytes, the top row first.
std::string encodePng(int width, int height, const std::string& rgba);
void writeFile(const std::filesystem::path& p, const std::string& bytes);

std::filesystem::path sourceDir();

// A free TCP port on 127.0.0.1 (free when asked; the caller binds it soon after), for a program
// or server whose address must be known before it starts.
int freeLoopbackPort();

// A raw TCP connection to a loopback port, for what no well-behaved client does: half-sent
// requests, idle sockets, chat peers.
class Peer {
public:
    // `from`: a loopback source address other than 127.0.0.1 (e.g. "127.0.0.2").
    explicit Peer(int port, int receiveBuffer = 0, const char* from = nullptr);
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool connected() const { return connected_; }
    // Sends everything (a test failure when it cannot).
    void send(const std::string& s);
    // Sends what the peer takes; false once the connection is refused or closed.
    bool trySend(const std::string& s);
    // Reads until `n` bytes came, the peer closed, or the bounded wait ended.
    std::string read(size_t n, int timeoutMs = 3000);
    // What one read gives once something came (empty when the peer closed or nothing came in the
    // bounded wait).
    std::string readSome(int timeoutMs = 3000);
    // Reads until what came contains `end`, the peer closed, or the bounded wait ended.
    std::string readUntil(const std::string& end, int timeoutMs = 3000);
    // Reads everything until the peer closes; false when it did not close in time.
    bool drainToClose(int timeoutMs = 5000);
    bool closed() const { return closed_; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
};

// The storage back ends the server's tests run against.
enum class Backend { sqlite, postgresql };
const char* backendName(Backend backend);
inline const Backend kBackends[] = {Backend::sqlite, Backend::postgresql};
inline void PrintTo(Backend backend, std::ostream* os) {
    *os << backendName(backend);
}

// A new, empty database on the tests' PostgreSQL, dropped with the object. CTest starts that
// server (scripts/pg-test.sh) and names it in VARNOK_TEST_PG; without it this throws.
class PgTestDatabase {
public:
    PgTestDatabase();
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;
    const std::string& url() const { return url_; }

private:
    std::string admin_, name_, url_;
};

class TestServer {
public:
    using Adjust = std::function<void(server::ServerConfig&)>;
    explicit TestServer(server::Rules rules = {}, bool withChat = false, Adjust adjust = {},
                        Backend backend = Backend::sqlite);
    ~TestServer();

    int port() const { return server_->httpPort(); }
    std::int64_t now() const { return nowMs_ / 1000; }
    void advance(std::int64_t seconds) { nowMs_ += seconds * 1000; }
    const std::string& prefix() const { return prefix_; }
    const std::filesystem::path& dbPath() const { return dbPath_; }
    const std::filesystem::path& pics() const { return pics_; }
    server::VarnokServer& server() { return *server_; }
    // Stops the server and starts a new one on the same database.
    void restart();
    // Writes one column of a user straight into the database, to set a scene.
    void setUser(const std::string& userId, const std::string& column, std::int64_t value);
    // A connection of its own to the server's database.
    std::unique_ptr<server::SqlConnection> connect() const;
    // The database as --db names it: the SQLite file or the PostgreSQL URL.
    std::string dbSpec() const;
    Backend backend() const { return backend_; }

    // Another node of the same world: a server of its own (own ports, own chat relay) on the same
    // database and clock. Stopped with this object.
    server::VarnokServer& addNode(Adjust adjust = {});

private:
    std::unique_ptr<server::VarnokServer> makeServer(const Adjust& extra);
    void startServer();

    TempDir dir_;
    Backend backend_;
    std::unique_ptr<PgTestDatabase> pg_;
    std::filesystem::path dbPath_, pics_, client_;
    server::Rules rules_;
    bool withChat_;
    Adjust adjust_;
    std::string prefix_ = "http://127.0.0.1:8080/pics/";
    std::atomic<std::int64_t> nowMs_{1'700'000'000'000};
    std::unique_ptr<server::VarnokServer> server_;
    std::vector<std::unique_ptr<server::VarnokServer>> nodes_;
};

// One player's HTTP exchange: posts JSON as text/xml to /index.php?/<endpoint>, keeps the
// session cookie, and decodes replies as the client does.
class Client {
public:
    // `from`: a loopback source address other than 127.0.0.1 (e.g. "127.0.0.2").
    explicit Client(int port, const char* from = nullptr);
    json call(const std::string& endpoint, json body = json::object());
    // Posts a raw body; returns the decoded reply.
    json raw(const std::string& endpoint, const std::string& body);
    std::optional<httplib::Response> lastResult; // of the last call
    std::string cookie;                          // name=value of the session cookie
    std::string setCookieHeader;

    // Registers (portrait hero01.png under the prefix) and logs in; returns the login reply.
    json signUp(const std::string& name, const std::string& prefix,
                const std::string& password = "5f4dcc3b5aa765d61d8327deb882cf99");

private:
    httplib::Client http_;
};

} // namespace servertest
