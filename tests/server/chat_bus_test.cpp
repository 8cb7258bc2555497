// The chat of several nodes on one Redis channel: a line said on one node is read on every node,
// once, in order; only the game's markup passes, and every node reads what the filter of the node
// it was said on let through; a flood from one address is held by its node's sender limits for
// the readers of every node; with Redis gone each relay still serves its own readers and the game
// goes on, and the bus comes back with Redis. A throw-away redis-server on a free loopback port.
#include "chat_flood.h"
#include "server_fixture.h"

#include "redis_server.h"

#include "chat/chat_markup.h"

#include <gtest/gtest.h>
#include <hiredis/hiredis.h>

#include <sys/socket.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace servertest;

namespace {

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

TEST(ChatBus, WhatTheFilterOfOneNodeLetsThroughIsWhatEveryNodeReads) {
    RedisServer redis;
    auto a = node(redis), b = node(redis);
    ASSERT_TRUE(busUp(*a) && busUp(*b));
    Peer sender(a->server().chatPort()), onA(a->server().chatPort(), 0, "127.0.0.2"),
        onB(b->server().chatPort(), 0, "127.0.0.3");
    ASSERT_TRUE(waitConnections(*a, 2) && waitConnections(*b, 1));
    // Each text is sent in the parts given, one after another; a tag or a character may be cut.
    const std::vector<std::vector<std::string>> cases = {
        {"<img src=x onerror=alert(1)>"},
        {"<script>alert('x')</script>"},
        {"<font color='#ff0000'>红</font><b>粗</b>"},
        {"<fo", "nt color='#00ff00'>a tag cut in two</font>"},
        {"<b", "x>no tag of the game</b>"},
        {"\xe4\xbd", "\xa0好, a character cut in two"},
        {"<font color='red' onclick='steal()'>attributes</font>"},
        {"<" + std::string(80, 'a') + ">"},
        {"&lt;b&gt; typed as text"},
        {"</b></font><B><FONT>"},
    };
    for (const auto& parts : cases) {
        std::string whole;
        for (const std::string& p : parts)
            whole += p;
        SCOPED_TRACE(whole);
        for (const std::string& p : parts)
            sender.send(p);
        const std::string filtered = server::filterChatMarkup(whole);
        EXPECT_EQ(onA.read(filtered.size()), filtered);
        EXPECT_EQ(onB.read(filtered.size()), filtered) << "as the relay it was said on let it";
        // More allowance for the next text (the readers stay within their first 30 s).
        for (TestServer* n : {a.get(), b.get()}) {
            n->advance(1);
            n->server().chat().wake();
        }
    }
    EXPECT_EQ(onB.read(1, 200), "") << "nothing more";
}

TEST(ChatBus, AFloodFromOneAddressIntoOneNodeSilencesNoReaderOfAnyNode) {
    const server::ChatConfig limits; // the defaults, as the server runs
    RedisServer redis;
    auto a = node(redis), b = node(redis);
    ASSERT_TRUE(busUp(*a) && busUp(*b));
    constexpr size_t kReaders = 12, kFlooders = 16, kSteps = 12;
    // Readers from addresses of their own, half of them on each node; the flood comes from every
    // connection 127.0.0.1 may hold on node A.
    std::vector<std::unique_ptr<Peer>> readers, flooders;
    for (size_t i = 0; i < kReaders; ++i)
        readers.push_back(std::make_unique<Peer>((i % 2 ? b : a)->server().chatPort(), 0,
                                                 ("127.0.0." + std::to_string(i + 2)).c_str()));
    for (size_t i = 0; i < kFlooders; ++i)
        flooders.push_back(std::make_unique<Peer>(a->server().chatPort()));
    ASSERT_TRUE(waitConnections(*a, kReaders / 2 + kFlooders) && waitConnections(*b, kReaders / 2));

    Flood flood(flooders, 64 * 1024);
    ChatReaders reading(readers);
    std::vector<std::string> lines;
    for (size_t step = 0; step < kSteps; ++step)
        lines.push_back(chatLine("r", step % kReaders, step));
    // 12 s of the nodes' time in steps of a second; at each step a reader of one node or the
    // other says a line, and every reader of both must have it before the clocks move on.
    bool allArrived = true;
    for (size_t step = 0; step < kSteps && allArrived; ++step) {
        readers[step % kReaders]->send(lines[step]);
        allArrived = reading.waitAll(lines[step]);
        for (TestServer* n : {a.get(), b.get()}) {
            n->advance(1);
            n->server().chat().wake();
        }
    }
    flood.stop();
    const std::vector<std::string>& got = reading.stop();
    ASSERT_TRUE(allArrived) << "a line of a reader did not reach every reader of both nodes";

    EXPECT_EQ(a->server().chat().stats().connections, kReaders / 2 + kFlooders);
    EXPECT_EQ(b->server().chat().stats().connections, kReaders / 2) << "nobody lost his chat";
    EXPECT_GT(a->server().chat().stats().throttled, 0u);
    for (TestServer* n : {a.get(), b.get()}) {
        EXPECT_EQ(n->server().chat().stats().stalled, 0u);
        EXPECT_EQ(n->server().chatBus()->stats().unshared, 0u) << "the bus kept up";
    }
    for (size_t i = 0; i < kReaders; ++i) {
        SCOPED_TRACE("reader " + std::to_string(i) + (i % 2 ? " on B" : " on A"));
        // The flood reached every node only as fast as one address may send on one.
        ASSERT_NO_FATAL_FAILURE(expectReadThroughFlood(got[i], lines, limits, kSteps));
    }
}

TEST(ChatBus, WhatRedisBringsIsBoundedFilteredAndHeldToTheRateOfOneAddress) {
    RedisServer redis;
    auto n = node(redis);
    ASSERT_TRUE(busUp(*n));
    Peer reader(n->server().chatPort(), 0, "127.0.0.2");
    ASSERT_TRUE(waitConnections(*n, 1));
    // Whoever can publish on the channel, as a node would: "<node id> <address> <text>".
    std::unique_ptr<redisContext, void (*)(redisContext*)> pub(
        redisConnect("127.0.0.1", redis.port()), redisFree);
    ASSERT_TRUE(pub && !pub->err);
    const std::string other = "0123456789abcdef ";
    const size_t longest = n->server().chat().maxPiece();
    const double burst = server::ChatConfig{}.addressBurstBytes;
    struct Case {
        std::string message, read;
    };
    const Case cases[] = {
        {other + "10.0.0.1 <img src=x>hi", "&lt;img src=x>hi"},
        {other + "10.0.0.2 " + std::string(longest + 1, 'x'), ""}, // longer than any read
        {other + "10.0.0.3", ""},                                  // no sender
        {other + std::string(100, 'a') + " text", ""},             // no address is that long
        {other + "10.0.0.4 " + std::string(static_cast<size_t>(burst) - 1000, 'y'),
         std::string(static_cast<size_t>(burst) - 1000, 'y')},
        {other + "10.0.0.4 " + std::string(2000, 'z'), std::string(2000, 'z')},
        {other + "10.0.0.4 " + std::string(100, 'w'), ""}, // the address's allowance is spent
        {other + "10.0.0.5 ok", "ok"},                     // another's is not
        {other + "10.0.0.6 end", "end"},
    };
    std::string expected;
    for (const Case& c : cases) {
        std::unique_ptr<redisReply, void (*)(void*)> r(
            static_cast<redisReply*>(redisCommand(pub.get(), "PUBLISH varnok-chat %b",
                                                  c.message.data(), c.message.size())),
            freeReplyObject);
        ASSERT_TRUE(r && r->type == REDIS_REPLY_INTEGER);
        expected += c.read;
    }
    std::string got = reader.readUntil("end", 10'000);
    EXPECT_TRUE(got == expected) << "got " << got.size() << " bytes, not " << expected.size();
    EXPECT_EQ(n->server().chatBus()->stats().refused, 3u);
    EXPECT_EQ(n->server().chat().stats().remoteHeld, 1u);
    EXPECT_EQ(got.find("漏掉了"), std::string::npos);
}
