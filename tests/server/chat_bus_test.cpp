// The chat of several nodes on one Redis channel: a line said on one node is read on every node,
// once, in order; only the game's markup passes; with Redis gone each relay still serves its own
// readers and the game goes on, and the bus comes back with Redis. A throw-away redis-server on a
// free loopback port.
#include "server_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace servertest;

namespace {

int freeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// redis-server on 127.0.0.1, nothing saved, stopped with the object.
class RedisServer {
public:
    RedisServer() : port_(freeLoopbackPort()) { start(); }
    ~RedisServer() { kill(); }
    int port() const { return port_; }

    void start() {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> args{
            "redis-server",    "--port", std::to_string(port_), "--bind", "127.0.0.1",
            "--save",          "",       "--appendonly",        "no",     "--dir",
            dir_.path.string()};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawnp(&pid_, "redis-server", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
        if (rc != 0)
            throw std::runtime_error("cannot start redis-server (scripts/deps.sh installs it)");
        // Ready once it says so on its output.
        std::string said;
        while (said.find("Ready to accept connections") == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            char buf[4096];
            ssize_t n = 0;
            if (::poll(&p, 1, 10000) <= 0 || (n = ::read(out_, buf, sizeof buf)) <= 0)
                throw std::runtime_error("redis-server did not start: " + said);
            said.append(buf, static_cast<size_t>(n));
        }
    }
    void kill() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        ::close(out_);
    }

private:
    TempDir dir_;
    int port_;
    pid_t pid_ = -1;
    int out_ = -1;
};

// A node with its chat on the bus.
std::unique_ptr<TestServer> node(const RedisServer& redis) {
    return std::make_unique<TestServer>(server::Rules{}, true, [&](server::ServerConfig& c) {
        server::ChatBusConfig bus;
        bus.redis.host = "127.0.0.1";
        bus.redis.port = redis.port();
        bus.reconnectMs = 50;
        c.chatBus = bus;
    });
}

bool busUp(TestServer& n) {
    return n.server().chatBus()->waitFor(
        [](const server::ChatBusStats& s) { return s.subscribed && s.publishing; }, 5000);
}

bool waitConnections(TestServer& n, size_t count) {
    return n.server().chat().waitFor(
        [count](const server::ChatStats& s) { return s.connections == count; }, 3000);
}

} // namespace

TEST(ChatBus, ALineSaidOnOneNodeIsReadOnEveryNodeOnceAndInOrder) {
    RedisServer redis;
    auto a = node(redis), b = node(redis);
    ASSERT_TRUE(busUp(*a) && busUp(*b));
    Peer onA(a->server().chatPort()), onB(b->server().chatPort()), alsoOnB(b->server().chatPort());
    ASSERT_TRUE(waitConnections(*a, 1) && waitConnections(*b, 2));

    const std::string line = "<font color='#aabbcc'>[ <b>小明</b> ]：你好</font>";
    onA.send(line);
    EXPECT_EQ(onA.read(line.size()), line);
    EXPECT_EQ(onB.read(line.size()), line);
    EXPECT_EQ(alsoOnB.read(line.size()), line);

    // In the order they were said; nobody gets a line twice.
    std::string said;
    for (int i = 0; i < 8; ++i) {
        std::string l = "line " + std::to_string(i) + ";";
        onB.send(l);
        said += l;
    }
    EXPECT_EQ(onA.read(said.size()), said);
    EXPECT_EQ(onB.read(said.size()), said);
    EXPECT_EQ(alsoOnB.read(said.size()), said);
    onA.send(".");
    for (Peer* p : {&onA, &onB, &alsoOnB})
        EXPECT_EQ(p->read(2, 300), ".");

    // Only the game's own markup crosses, as on one relay.
    onA.send("<img src=x>");
    EXPECT_EQ(onB.read(14), "&lt;img src=x>");
}

TEST(ChatBus, WithoutRedisEachRelayServesItsOwnReadersAndTheBusComesBack) {
    RedisServer redis;
    auto a = node(redis), b = node(redis);
    ASSERT_TRUE(busUp(*a) && busUp(*b));
    Peer onA(a->server().chatPort()), onB(b->server().chatPort());
    ASSERT_TRUE(waitConnections(*a, 1) && waitConnections(*b, 1));

    redis.kill();
    for (TestServer* n : {a.get(), b.get()})
        ASSERT_TRUE(n->server().chatBus()->waitFor(
            [](const server::ChatBusStats& s) { return !s.subscribed; }, 5000));
    onA.send("alone");
    EXPECT_EQ(onA.read(5), "alone");
    EXPECT_EQ(onB.read(5, 300), "");
    // The game does not need the bus.
    Client c(a->port());
    EXPECT_TRUE(c.signUp("ann", a->prefix())["s"] == 1);

    redis.start();
    ASSERT_TRUE(busUp(*a) && busUp(*b));
    onB.send("back");
    EXPECT_EQ(onA.read(4), "back");
    EXPECT_EQ(onB.read(4), "back");
    onA.send("again");
    EXPECT_EQ(onB.read(5), "again");
}
