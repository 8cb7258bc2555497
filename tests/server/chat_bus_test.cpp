// The chat of several nodes on one Redis channel: a line said on one node is read on every node,
// once, in order; only the game's markup passes, and every node reads what the filter of the node
// it was said on let through; a flood from one address is held by its node's sender limits for
// the readers of every node; with Redis gone each relay still serves its own readers and the game
// goes on, and the bus comes back with Redis, bringing every line said meanwhile on every node
// once. A throw-away redis-server on a free loopback port.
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
std::unique_ptr<TestServer> node(
    const RedisServer& redis,
    const std::function<void(server::ChatBusConfig&)>& adjust = [](server::ChatBusConfig&) {}) {
    return std::make_unique<TestServer>(server::Rules{}, true, [&](server::ServerConfig& c) {
        server::ChatBusConfig bus;
        bus.redis.host = "127.0.0.1";
        bus.redis.port = redis.port();
        bus.reconnectMs = 50;
        adjust(bus);
        c.chatBus = bus;
    });
}

// A node that tries Redis again only when told (ChatBus::wake), so that a test decides which
// node comes back first.
std::unique_ptr<TestServer> wakenNode(const RedisServer& redis,
                                      size_t maxQueued = server::ChatBusConfig{}.maxQueued) {
    return node(redis, [&](server::ChatBusConfig& b) {
        b.reconnectMs = 3'600'000;
        b.maxQueued = maxQueued;
    });
}

bool busDown(TestServer& n) {
    return n.server().chatBus()->waitFor(
        [](const server::ChatBusStats& s) { return !s.subscribed; }, 5000);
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

TEST(ChatBus, WithoutRedisEachRelayServesItsOwnReadersAndTheBusComesBackWithTheirLines) {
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
    EXPECT_EQ(onB.read(5), "alone") << "what was said meanwhile comes when Redis is back";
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
    // Whoever can write to the stream, as a node would: its id, the line's number, the sender's
    // address, the text.
    std::unique_ptr<redisContext, void (*)(redisContext*)> pub(
        redisConnect("127.0.0.1", redis.port()), redisFree);
    ASSERT_TRUE(pub && !pub->err);
    const std::string other = "0123456789abcdef";
    const size_t longest = n->server().chat().maxPiece();
    const double burst = server::ChatConfig{}.addressBurstBytes;
    std::uint64_t seq = 0;
    auto entry = [&](std::string from, std::string text) {
        return std::vector<std::string>{"node", other,           "seq",  std::to_string(++seq),
                                        "from", std::move(from), "text", std::move(text)};
    };
    struct Case {
        std::vector<std::string> fields;
        std::string read;
    };
    const Case cases[] = {
        {entry("10.0.0.1", "<img src=x>hi"), "&lt;img src=x>hi"},
        {entry("10.0.0.2", std::string(longest + 1, 'x')), ""}, // longer than any read
        {{"node", other, "seq", "100", "text", "no sender"}, ""},
        {entry(std::string(100, 'a'), "text"), ""}, // no address is that long
        {entry("10.0.0.4", std::string(static_cast<size_t>(burst) - 1000, 'y')),
         std::string(static_cast<size_t>(burst) - 1000, 'y')},
        {entry("10.0.0.4", std::string(2000, 'z')), std::string(2000, 'z')},
        {entry("10.0.0.4", std::string(100, 'w')), ""}, // the address's allowance is spent
        {entry("10.0.0.5", "ok"), "ok"},                // another's is not
        // A line sent again (its answer was lost) or brought back by Redis is shown once.
        {{"node", other, "seq", std::to_string(seq), "from", "10.0.0.5", "text", "ok"}, ""},
        {{"node", other, "seq", "1", "from", "10.0.0.5", "text", "old"}, ""},
        {{"node", other, "seq", "x", "from", "10.0.0.5", "text", "no number"}, ""},
        {{"node", "fedcba9876543210", "seq", "1", "from", "10.0.0.5", "text", "another node;"},
         "another node;"},
        {entry("10.0.0.6", "end"), "end"},
    };
    std::string expected;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"XADD", "varnok-chat", "*"};
        args.insert(args.end(), c.fields.begin(), c.fields.end());
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const std::string& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        std::unique_ptr<redisReply, void (*)(void*)> r(
            static_cast<redisReply*>(redisCommandArgv(pub.get(), static_cast<int>(args.size()),
                                                      argv.data(), lengths.data())),
            freeReplyObject);
        ASSERT_TRUE(r && r->type == REDIS_REPLY_STRING);
        expected += c.read;
    }
    std::string got = reader.readUntil("end", 10'000);
    EXPECT_TRUE(got == expected) << "got " << got.size() << " bytes, not " << expected.size();
    EXPECT_EQ(n->server().chatBus()->stats().refused, 4u);
    EXPECT_EQ(n->server().chatBus()->stats().repeated, 2u);
    EXPECT_EQ(n->server().chat().stats().remoteHeld, 1u);
    EXPECT_EQ(got.find("漏掉了"), std::string::npos);
}

// Redis goes away while both nodes' players talk: each node keeps its lines and adds them when
// Redis is back, and a node that comes back later reads on from where it was, so it gets the
// lines the other added meanwhile. Every reader of both nodes gets every line once, in its
// sender's order, whether Redis lost its data (killed) or saved it (stopped).
TEST(ChatBus, OverAnOutageOfRedisEveryLineOfEveryNodeArrivesOnceInOrder) {
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "Redis stopped, its data saved" : "Redis killed, its data lost");
        RedisServer redis;
        auto a = wakenNode(redis), b = wakenNode(redis);
        ASSERT_TRUE(busUp(*a) && busUp(*b));
        Peer onA(a->server().chatPort()), onB(b->server().chatPort(), 0, "127.0.0.2"),
            alsoOnB(b->server().chatPort(), 0, "127.0.0.3");
        ASSERT_TRUE(waitConnections(*a, 1) && waitConnections(*b, 2));
        onA.send("before;");
        for (Peer* p : {&onA, &onB, &alsoOnB})
            ASSERT_EQ(p->read(7), "before;");

        if (saved)
            redis.stop();
        else
            redis.kill();
        ASSERT_TRUE(busDown(*a) && busDown(*b));
        // Each line is read back on its own node before the next is said, so that each is a
        // line of its own; the readers of the other node do not have it yet.
        std::string saidOnA, saidOnB;
        for (int i = 0; i < 5; ++i) {
            std::string l = "a" + std::to_string(i) + ";";
            onA.send(l);
            ASSERT_EQ(onA.read(l.size()), l);
            saidOnA += l;
            for (Peer* p : {&onB, &alsoOnB}) {
                l = "b" + std::to_string(i) + (p == &onB ? "" : "'") + ";";
                p->send(l);
                ASSERT_EQ(onB.read(l.size()), l);
                ASSERT_EQ(alsoOnB.read(l.size()), l);
                saidOnB += l;
            }
        }
        EXPECT_EQ(onA.read(1, 200), "") << "the other node's lines wait for Redis";
        // A node's bus takes a line after its relay has shown it: the count is waited for.
        EXPECT_TRUE(a->server().chatBus()->waitFor(
            [](const server::ChatBusStats& s) { return s.waiting == 5u; }, 5000))
            << a->server().chatBus()->stats().waiting;
        EXPECT_TRUE(b->server().chatBus()->waitFor(
            [](const server::ChatBusStats& s) { return s.waiting == 10u; }, 5000))
            << b->server().chatBus()->stats().waiting;

        // B first: it publishes its lines while A does not read the stream yet.
        redis.start();
        b->server().chatBus()->wake();
        ASSERT_TRUE(b->server().chatBus()->waitFor(
            [](const server::ChatBusStats& s) {
                return s.subscribed && s.publishing && s.waiting == 0 && s.published >= 10;
            },
            5000));
        a->server().chatBus()->wake();
        ASSERT_TRUE(busUp(*a));

        EXPECT_EQ(onA.read(saidOnB.size()), saidOnB);
        for (Peer* p : {&onB, &alsoOnB})
            EXPECT_EQ(p->read(saidOnA.size()), saidOnA);
        for (TestServer* n : {a.get(), b.get()}) {
            EXPECT_EQ(n->server().chatBus()->stats().unshared, 0u);
            n->advance(1); // allowance for the next line
            n->server().chat().wake();
        }
        // Nothing twice, and the bus goes on as before.
        onB.send("after;");
        for (Peer* p : {&onA, &onB, &alsoOnB})
            EXPECT_EQ(p->read(6), "after;");
        for (Peer* p : {&onA, &onB, &alsoOnB})
            EXPECT_EQ(p->read(1, 200), "");
    }
}

// What a node keeps while Redis is away is bounded, in lines and in age: a line past the bound,
// or that waited too long, stays on its node with a trace, and the others still go out.
TEST(ChatBus, ALineSaidPastTheBoundOfWaitingLinesOrTooLongAgoStaysOnItsNode) {
    const std::int64_t maxWaitS = server::ChatBusConfig{}.maxWaitMs / 1000;
    struct Case {
        const char* name;
        size_t maxQueued;
        std::vector<std::string> early; // said first
        std::int64_t waitS;             // then the time that passes
        std::vector<std::string> late;  // then said
        std::string arrives;
        std::uint64_t unshared;
        const char* trace;
    };
    const Case cases[] = {
        {"past the bound",
         3,
         {"l0;", "l1;", "l2;", "l3;", "l4;"},
         0,
         {},
         "l0;l1;l2;",
         2,
         "3 lines wait to be published already"},
        {"too long ago",
         100,
         {"old0;", "old1;"},
         maxWaitS + 1,
         {"new;"},
         "new;",
         2,
         "2 lines waited longer than"},
        {"just in time", 100, {"l0;", "l1;"}, maxWaitS, {"l2;"}, "l0;l1;l2;", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RedisServer redis;
        auto a = wakenNode(redis, c.maxQueued), b = wakenNode(redis);
        ASSERT_TRUE(busUp(*a) && busUp(*b));
        Peer onA(a->server().chatPort()), onB(b->server().chatPort(), 0, "127.0.0.2");
        ASSERT_TRUE(waitConnections(*a, 1) && waitConnections(*b, 1));
        onB.send("hi;"); // a reader that has spoken is not closed for its silence
        ASSERT_EQ(onB.read(3), "hi;");
        ASSERT_EQ(onA.read(3), "hi;");
        redis.kill();
        ASSERT_TRUE(busDown(*a) && busDown(*b));

        testing::internal::CaptureStderr();
        auto say = [&](const std::vector<std::string>& lines) {
            for (const std::string& l : lines) {
                onA.send(l);
                ASSERT_EQ(onA.read(l.size()), l);
            }
        };
        say(c.early);
        for (TestServer* n : {a.get(), b.get()}) {
            n->advance(c.waitS);
            n->server().chat().wake();
        }
        say(c.late);
        redis.start();
        for (TestServer* n : {a.get(), b.get()})
            n->server().chatBus()->wake();
        ASSERT_TRUE(busUp(*a) && busUp(*b));
        EXPECT_EQ(onB.read(c.arrives.size()), c.arrives);
        EXPECT_EQ(onB.read(1, 200), "");
        const std::string said = testing::internal::GetCapturedStderr();
        if (*c.trace) {
            EXPECT_NE(said.find(c.trace), std::string::npos) << said;
        }
        EXPECT_EQ(a->server().chatBus()->stats().unshared, c.unshared);
        EXPECT_TRUE(a->server().chatBus()->waitFor(
            [](const server::ChatBusStats& s) { return s.waiting == 0; }, 5000));
    }
}

// A node started while Redis is away (its data saved, so the stream is there when it is back)
// reads, once Redis is back, the lines another node kept meanwhile and added before this one
// reached Redis; what was said before it started is not its readers'.
TEST(ChatBus, ANodeStartedWhileRedisIsAwayReadsTheLinesAddedBeforeItReachedRedis) {
    RedisServer redis;
    auto a = wakenNode(redis);
    ASSERT_TRUE(busUp(*a));
    Peer onA(a->server().chatPort());
    ASSERT_TRUE(waitConnections(*a, 1));
    onA.send("before;");
    ASSERT_EQ(onA.read(7), "before;");
    ASSERT_TRUE(a->server().chatBus()->waitFor(
        [](const server::ChatBusStats& s) { return s.published == 1 && s.waiting == 0; }, 5000));

    redis.stop();
    ASSERT_TRUE(busDown(*a));
    auto b = wakenNode(redis);
    Peer onB(b->server().chatPort(), 0, "127.0.0.2");
    ASSERT_TRUE(waitConnections(*b, 1));
    std::string said;
    for (int i = 0; i < 3; ++i) {
        std::string l = "a" + std::to_string(i) + ";";
        onA.send(l);
        ASSERT_EQ(onA.read(l.size()), l);
        said += l;
    }
    ASSERT_TRUE(a->server().chatBus()->waitFor(
        [](const server::ChatBusStats& s) { return s.waiting == 3u; }, 5000));

    // A is back first and adds its lines; only then does B reach Redis.
    redis.start();
    a->server().chatBus()->wake();
    ASSERT_TRUE(a->server().chatBus()->waitFor(
        [](const server::ChatBusStats& s) {
            return s.subscribed && s.publishing && s.waiting == 0 && s.published == 4;
        },
        5000));
    b->server().chatBus()->wake();
    ASSERT_TRUE(busUp(*b));
    EXPECT_EQ(onB.read(said.size()), said);
    EXPECT_EQ(onB.read(1, 200), "");
}
