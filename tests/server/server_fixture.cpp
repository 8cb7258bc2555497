/*
 * Gives the server tests their surroundings: throw-away folders and databases, pictures built in
 * memory, and real servers inside the test process. A TestServer first prepares its database and
 * files, then starts a server on loopback with a port chosen by the system. Restarts and added
 * nodes go through the same makeServer(), so they begin with the same settings and read one shared
 * clock, nowMs_. Client posts requests, keeps the session cookie and reads replies with the game
 * client's own decoder. Peer works on plain bytes instead, for requests that are cut short or read
 * slowly.
 */
#include "server_fixture.h"

#include "mynet/controller/ReplyDecoder.h"
#include "storage/storage.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#ifndef VARNOK_SOURCE_DIR
#define VARNOK_SOURCE_DIR "."
#endif

namespace servertest {

namespace fs = std::filesystem;

// mkdtemp() writes the final name over the X characters in the buffer it is given, so `tmpl` holds
// the real path afterwards.
TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "varnok-server-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

TempDir::~TempDir() {
    // The error code form does not throw on a file that cannot be removed, which matters in a
    // destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
}

fs::path sourceDir() {
    return VARNOK_SOURCE_DIR;
}

// Binding to port 0 makes the system choose, and getsockname() tells which port it was. The socket
// is closed again before the return, because the caller's own process has to bind the port.
int freeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
              ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    if (fd >= 0)
        ::close(fd);
    // Checked only after the close, so a failure does not leave the socket open.
    if (!ok)
        throw std::runtime_error("no free loopback port");
    return ntohs(a.sin_port);
}

namespace {
// PNG stores its numbers with the highest byte first: 258 becomes 00 00 01 02.
void putBe32(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void chunk(std::string& png, const char* type, const std::string& data) {
    // The length counts the data alone, while the checksum covers the type and the data. That is
    // why the type is joined to the data only after this.
    putBe32(png, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    putBe32(png, static_cast<std::uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}
} // namespace

// The colour depends on the position, red growing by 7 per column and green by 5 per row, wrapping
// round past 255. Each pixel is opaque.
std::string makePng(int width, int height) {
    std::string rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgba += std::string{char(x * 7), char(y * 5), '\x80', '\xff'};
    return encodePng(width, height, rgba);
}

std::string encodePng(int width, int height, const std::string& rgba) {
    const auto row = static_cast<std::size_t>(width) * 4;
    // There must be 4 bytes for each pixel, so 4 x 3 needs 48. A negative width makes `row` a huge
    // number, but it is refused here before `row` is used.
    if (width <= 0 || height <= 0 || rgba.size() != row * static_cast<std::size_t>(height))
        throw std::invalid_argument("encodePng: " + std::to_string(rgba.size()) +
                                    " bytes are no RGBA image of " + std::to_string(width) + " x " +
                                    std::to_string(height));
    std::string raw;
    // Each row starts with a byte naming its filter: a 4 x 3 picture becomes 3 * (1 + 16) = 51
    // bytes before compression.
    for (int y = 0; y < height; ++y) {
        raw += '\0'; // no filter
        raw.append(rgba, static_cast<std::size_t>(y) * row, row);
    }
    // compressBound() gives the largest size the result can have, so the buffer is big enough.
    // compress() then sets `size` to the real length, and the rest is cut off.
    uLongf size = compressBound(raw.size());
    std::string z(size, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             raw.size());
    z.resize(size);
    std::string ihdr;
    putBe32(ihdr, static_cast<std::uint32_t>(width));
    putBe32(ihdr, static_cast<std::uint32_t>(height));
    ihdr += std::string{8, 6, 0, 0, 0}; // 8-bit RGBA
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

Peer::Peer(int port, int receiveBuffer, const char* from) {
    // The receive buffer has to be set before connecting, since the TCP window scale is agreed on
    // during the handshake.
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBuffer > 0)
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // Another loopback address makes the server see a different client. The port stays 0, so the
    // system picks it.
    if (from) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connection is no error here; the test asks connected().
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

Peer::~Peer() {
    if (fd_ >= 0)
        ::close(fd_);
}

// MSG_NOSIGNAL turns a send to a closed connection into an error result; otherwise SIGPIPE would
// end the whole test program. A failure is recorded, but the test goes on.
void Peer::send(const std::string& s) {
    if (::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(s.size()))
        ADD_FAILURE() << "could not send " << s.size() << " bytes";
}

// For a server that may hang up midway: it carries on after partial sends and reports a failure to
// the caller without failing the test.
bool Peer::trySend(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::send(fd_, s.data() + done, s.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Returns fewer than `n` bytes on a timeout or when the connection ends; closed_ is set only in
// the second case. The time limit holds for each wait, not for the whole call.
std::string Peer::read(size_t n, int timeoutMs) {
    std::string out;
    while (out.size() < n) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            break;
        char buf[65536];
        // Takes no more than is still wanted, so the bytes after it stay in the socket for the
        // next read.
        ssize_t got = ::recv(fd_, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0) {
            closed_ = true;
            break;
        }
        out.append(buf, static_cast<size_t>(got));
    }
    return out;
}

// An empty result means either silence or the end; closed_ tells which.
std::string Peer::readSome(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return {};
    char buf[65536];
    ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
    if (got <= 0) {
        closed_ = true;
        return {};
    }
    return std::string(buf, static_cast<size_t>(got));
}

std::string Peer::readUntil(const std::string& end, int timeoutMs) {
    std::string out;
    // The whole text is searched each time, as `end` may arrive split over two reads. The result
    // can run on past `end`, and those bytes will not come again in a later read.
    while (out.find(end) == std::string::npos) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            break;
        char buf[65536];
        ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
        if (got <= 0) {
            closed_ = true;
            break;
        }
        out.append(buf, static_cast<size_t>(got));
    }
    return out;
}

// Throws away what still arrives. A reset counts as closed just like an orderly end; only a
// silence longer than the limit gives false.
bool Peer::drainToClose(int timeoutMs) {
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buf[65536];
        ssize_t got = ::recv(fd_, buf, sizeof buf, 0);
        if (got <= 0)
            return true;
    }
}

const char* backendName(Backend backend) {
    return backend == Backend::sqlite ? "SQLite" : "PostgreSQL";
}

namespace {
// The URL with another database: postgresql://AUTH/DB?PARAMS.
std::string withDatabase(const std::string& url, const std::string& name) {
    size_t start = url.find('/', url.find("://") + 3);
    size_t end = url.find('?', start);
    return url.substr(0, start + 1) + name + (end == std::string::npos ? "" : url.substr(end));
}
std::atomic<int> databaseCount{0};
} // namespace

PgTestDatabase::PgTestDatabase() {
    const char* admin = std::getenv("VARNOK_TEST_PG");
    if (!admin || !*admin)
        throw std::runtime_error(
            "VARNOK_TEST_PG names no PostgreSQL: run the test through ctest, which starts one "
            "(scripts/pg-test.sh), or set it to the URL of a database of a server where the "
            "tests may create databases");
    admin_ = admin;
    // The process number keeps test programs running side by side apart, and the counter the
    // databases within one program.
    name_ = "vt_" + std::to_string(::getpid()) + "_" + std::to_string(++databaseCount);
    url_ = withDatabase(admin_, name_);
    // A database name cannot be a bound parameter, so it is put into the statement; it consists of
    // lower-case letters, digits and underscores and needs no quoting.
    server::openConnection(admin_)->execScript(("CREATE DATABASE " + name_).c_str(),
                                               "create a test database");
}

PgTestDatabase::~PgTestDatabase() {
    // FORCE ends sessions that are still open, which would otherwise make the drop fail. An
    // exception must not leave the destructor, so it becomes a test failure.
    try {
        server::openConnection(admin_)->execScript(
            ("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)").c_str(), "drop a test database");
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

TestServer::TestServer(server::Rules rules, bool withChat, Adjust adjust, Backend backend)
    : backend_(backend), rules_(rules), withChat_(withChat), adjust_(std::move(adjust)) {
    // The database must exist before startServer() at the end, which takes its URL from pg_.
    if (backend_ == Backend::postgresql)
        pg_ = std::make_unique<PgTestDatabase>();
    dbPath_ = dir_.path / "data" / "varnok.db";
    pics_ = dir_.path / "pics";
    client_ = dir_.path / "client";
    writeFile(pics_ / "players" / "hero01.png", makePng(4, 3));
    writeFile(pics_ / "monsters" / "slime.png", makePng(2, 2));
    writeFile(pics_ / "maps" / "new.jpg", makePng(2, 2)); // only its existence is looked at
    writeFile(client_ / "config.xml", "<config/>");
    startServer();
}

TestServer::~TestServer() {
    // All servers are stopped here, before the members they use, such as the folder, the database
    // and the clock, are destroyed.
    for (auto& node : nodes_)
        node->stop();
    nodes_.clear();
    if (server_)
        server_->stop();
    server_.reset();
}

// pg_ is set only for PostgreSQL, so this is either its URL or the path of the SQLite file.
std::string TestServer::dbSpec() const {
    return pg_ ? pg_->url() : dbPath_.string();
}

std::unique_ptr<server::SqlConnection> TestServer::connect() const {
    return server::openConnection(dbSpec());
}

// The fixed defaults come first, then adjust_, which applies to each server of the fixture, then
// `extra`, so a node's own settings win.
std::unique_ptr<server::VarnokServer> TestServer::makeServer(const Adjust& extra) {
    server::ServerConfig c;
    c.db = dbPath_;
    if (pg_)
        c.db = pg_->url();
    c.tables = sourceDir() / "assets";
    c.http.host = "127.0.0.1";
    c.http.port = 0;
    c.http.pics = pics_;
    c.http.client = client_;
    c.chat.host = "127.0.0.1";
    c.chat.port = 0;
    c.chatEnabled = withChat_;
    c.game.rules = rules_;
    c.game.imgPrefix = prefix_;
    c.game.hashCost = server::HashCost::Test;
    c.game.seed = 12345;
    // The tests move the game's clock by minutes between two calls, and the request deadline
    // reads the same clock: left at its 10 s, it would cut the kept-alive connections of the
    // test's players at any moment after a move. The tests of the deadline set their own.
    c.http.requestTimeoutMs = std::int64_t{365} * 24 * 3600 * 1000;
    if (adjust_)
        adjust_(c);
    if (extra)
        extra(c);
    // The server reads the clock through this fixture at each call, so moving nowMs_ takes effect
    // at once in all of them, and none may outlive the fixture.
    auto s = std::make_unique<server::VarnokServer>(c, [this] { return nowMs_.load(); });
    s->start();
    return s;
}

void TestServer::startServer() {
    server_ = makeServer({});
}

// The reference stays valid when more nodes are added, as the list holds pointers.
server::VarnokServer& TestServer::addNode(Adjust adjust) {
    nodes_.push_back(makeServer(adjust));
    return *nodes_.back();
}

// The old server is gone before the new one opens the same database. The port is chosen afresh, so
// a port taken earlier must be asked for again; added nodes keep running.
void TestServer::restart() {
    server_->stop();
    server_.reset();
    startServer();
}

// Writes straight to the database over a connection of its own, past the server. The id must be a
// number, or stoll() throws.
void TestServer::setUser(const std::string& userId, const std::string& column, std::int64_t value) {
    auto db = connect();
    // The column name comes from the test itself, never from outside.
    server::SqlStatement& st =
        db->prepare("UPDATE users SET " + column + " = ?1 WHERE user_id = ?2");
    st.bind(1, value).bind(2, static_cast<std::int64_t>(std::stoll(userId)));
    st.run();
    st.reset();
}

Client::Client(int port, const char* from) : http_("127.0.0.1", port) {
    if (from) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        // Setting this function replaces the library's default one, so the defaults are applied by
        // hand first. `local` is captured by copy because the function runs when a connection is
        // made, after the constructor has returned.
        http_.set_socket_options([local](socket_t sock) {
            httplib::default_socket_options(sock);
            ::bind(sock, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        });
    }
    http_.set_connection_timeout(5, 0);
    http_.set_read_timeout(10, 0);
    http_.set_keep_alive(true);
    http_.set_tcp_nodelay(true);
}

json Client::raw(const std::string& endpoint, const std::string& body) {
    httplib::Headers headers;
    if (!cookie.empty())
        headers.emplace("Cookie", cookie);
    auto result = http_.Post(("/index.php?/" + endpoint).c_str(), headers, body, "text/xml");
    if (!result)
        throw std::runtime_error("no reply from the server for " + endpoint);
    lastResult = *result;
    setCookieHeader = lastResult->get_header_value("Set-Cookie");
    // Only the part before the first semicolon goes back to the server: "a=1; Path=/" is kept as
    // "a=1". A reply that sets no cookie leaves the earlier one in place.
    if (!setCookieHeader.empty())
        cookie = setCookieHeader.substr(0, setCookieHeader.find(';'));
    // The server always writes plain JSON; a reply that is not is a test failure. What the test
    // reads is what the client's own decoder makes of it.
    if (json::parse(lastResult->body, nullptr, false).is_discarded())
        throw std::runtime_error("the reply to " + endpoint + " is not JSON: " + lastResult->body);
    return mynet::decodeReply(lastResult->body).value;
}

// `body` is a copy, so the caller's value does not change. A null body turns into an object with
// just this member.
json Client::call(const std::string& endpoint, json body) {
    body["randomSeed"] = 0.5;
    return raw(endpoint, body.dump());
}

// Registers, then logs in and returns the login's reply, with any cookie it set kept for later
// calls. The picture is one that TestServer puts into its folder.
json Client::signUp(const std::string& name, const std::string& prefix,
                    const std::string& password) {
    json r = call("user/register", {{"name", name},
                                    {"password", password},
                                    {"img", prefix + "players/hero01.png"},
                                    {"info", "I am " + name}});
    if (r["s"].get<int>() <= 0)
        throw std::runtime_error("register failed: " + r.dump());
    return call("user/login", {{"name", name}, {"password", password}});
}

} // namespace servertest
