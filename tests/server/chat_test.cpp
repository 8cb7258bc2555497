// The chat relay with several real sockets: every chunk to every connection, the sender's
// included; limits on rate and connections; a slow reader is dropped without holding up others.
#include "server_fixture.h"

#include "chat/chat_markup.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace servertest;

namespace {

struct Relay {
    explicit Relay(server::ChatConfig c = {}) : relay(setup(c), [this] { return nowMs.load(); }) {
        port = relay.start();
    }
    static server::ChatConfig setup(server::ChatConfig c) {
        c.host = "127.0.0.1";
        c.port = 0;
        return c;
    }
    bool waitConnections(size_t n) {
        return relay.waitFor([n](const server::ChatStats& s) { return s.connections == n; }, 3000);
    }
    std::atomic<std::int64_t> nowMs{0};
    server::ChatRelay relay;
    int port = 0;
};

} // namespace

TEST(ChatRelay, EveryMessageReachesEveryConnectionTheSendersToo) {
    Relay r;
    Peer a(r.port), b(r.port), c(r.port);
    ASSERT_TRUE(a.connected() && b.connected() && c.connected());
    ASSERT_TRUE(r.waitConnections(3));
    const std::string msg = "<font color='#aabbcc'>[ <b>小明</b> ]：你好 2024－01－02</font>";
    a.send(msg);
    EXPECT_EQ(a.read(msg.size()), msg);
    EXPECT_EQ(b.read(msg.size()), msg);
    EXPECT_EQ(c.read(msg.size()), msg);
    b.send("x");
    EXPECT_EQ(a.read(1), "x");
    EXPECT_EQ(c.read(1), "x");
    EXPECT_EQ(b.read(1), "x");
}

TEST(ChatRelay, OnlyTheGamesOwnMarkupPassesThrough) {
    Relay r;
    Peer a(r.port), b(r.port);
    ASSERT_TRUE(r.waitConnections(2));
    struct Case {
        std::string sent, relayed;
    };
    const Case cases[] = {
        {"<b>x 击败了 y 排名上升到了 4</b>", "<b>x 击败了 y 排名上升到了 4</b>"},
        {"<font color='#7b8cde'>[ <b>&lt;me&gt;</b> ]：a</font>",
         "<font color='#7b8cde'>[ <b>&lt;me&gt;</b> ]：a</font>"},
        {"<img src='http://x/y.png'>hi", "&lt;img src='http://x/y.png'>hi"},
        {"<a href='event:z'>go</a>", "&lt;a href='event:z'>go&lt;/a>"},
        {"<font color='red' face='x'>", "&lt;font color='red' face='x'>"},
        {"1 < 2", "1 &lt; 2"},
    };
    for (const Case& c : cases) {
        a.send(c.sent);
        EXPECT_EQ(b.read(c.relayed.size()), c.relayed);
        EXPECT_EQ(a.read(c.relayed.size()), c.relayed);
    }
}

TEST(ChatRelay, ASlowReaderIsDroppedAndTheOthersKeepGoing) {
    server::ChatConfig cfg;
    cfg.maxOutBuffer = 64 * 1024;
    cfg.sendBuffer = 16 * 1024;
    cfg.burst = 1e9; // no rate limit here
    Relay r(cfg);
    Peer sender(r.port), fast(r.port), slow(r.port, 4096);
    ASSERT_TRUE(r.waitConnections(3));
    const std::string chunk(4000, 'z');
    size_t sent = 0;
    // The slow reader never reads; the others read everything as it comes.
    while (r.relay.stats().slowDropped == 0 && sent < 2000) {
        sender.send(chunk);
        ++sent;
        ASSERT_EQ(sender.read(chunk.size()), chunk) << "after " << sent;
        ASSERT_EQ(fast.read(chunk.size()), chunk) << "after " << sent;
    }
    EXPECT_EQ(r.relay.stats().slowDropped, 1u);
    EXPECT_TRUE(r.waitConnections(2));
    EXPECT_TRUE(slow.drainToClose());
    sender.send("after");
    EXPECT_EQ(fast.read(5), "after");
}

TEST(ChatRelay, TheRateLimitPausesASenderAndLosesNothing) {
    server::ChatConfig cfg;
    cfg.burst = 3;
    cfg.ratePerSecond = 1;
    Relay r(cfg);
    Peer a(r.port), b(r.port);
    ASSERT_TRUE(r.waitConnections(2));
    for (const std::string m : {"m0", "m1", "m2"}) {
        a.send(m);
        ASSERT_EQ(a.read(2), m);
    }
    ASSERT_TRUE(r.relay.waitFor([](const server::ChatStats& s) { return s.throttled == 1; }, 3000));
    a.send("over"); // waits unread until the sender may send again
    EXPECT_EQ(r.relay.stats().relayed, 3u);
    r.nowMs += 1000;
    r.relay.wake();
    EXPECT_EQ(a.read(4), "over");
    EXPECT_EQ(b.read(10), "m0m1m2over");
}

TEST(ChatRelay, ConnectionCapsInAllAndPerAddress) {
    server::ChatConfig cfg;
    cfg.maxConnections = 3;
    cfg.perAddress = 2;
    Relay r(cfg);
    Peer a(r.port), b(r.port);
    ASSERT_TRUE(r.waitConnections(2));
    Peer third(r.port);
    EXPECT_TRUE(third.drainToClose()) << "a third connection from one address is closed";
    Peer other(r.port, 0, "127.0.0.2");
    ASSERT_TRUE(r.waitConnections(3)) << "another address still gets in";
    Peer over(r.port, 0, "127.0.0.3");
    EXPECT_TRUE(over.drainToClose()) << "the connection over the cap in all is closed";
    EXPECT_EQ(r.relay.stats().refused, 2u);
    other.send("hi");
    EXPECT_EQ(a.read(2), "hi");
}

TEST(ChatRelay, SilentConnectionsAreClosed) {
    server::ChatConfig cfg;
    cfg.greetMs = 30'000;
    cfg.idleMs = 600'000;
    Relay r(cfg);
    Peer mute(r.port), talker(r.port);
    ASSERT_TRUE(r.waitConnections(2));
    talker.send("hello");
    ASSERT_EQ(talker.read(5), "hello");
    r.nowMs += 30'001;
    r.relay.wake();
    EXPECT_TRUE(mute.drainToClose()) << "never spoke within the greeting time";
    ASSERT_TRUE(r.waitConnections(1));
    r.nowMs += 570'000; // the talker's silence: 600,001 ms
    r.relay.wake();
    EXPECT_TRUE(talker.drainToClose());
    EXPECT_EQ(r.relay.stats().timedOut, 2u);
}

TEST(ChatRelay, ALineLongerThanOneReadArrivesWholeWithItsTagsAndCharacters) {
    server::ChatConfig cfg;
    cfg.maxRead = 4096;
    cfg.burst = 1e9;
    cfg.maxOutBuffer = 4 << 20;
    Relay r(cfg);
    Peer a(r.port), b(r.port);
    ASSERT_TRUE(r.waitConnections(2));
    // 19 bytes a piece, so the 4,096-byte reads end inside tags and characters at every offset.
    std::string line, expected;
    while (line.size() < (1u << 20)) {
        line += "<b>中文</b><img>x";
        expected += "<b>中文</b>&lt;img>x";
    }
    std::thread sender([&] { a.send(line); });
    std::string got = b.read(expected.size(), 10000);
    sender.join();
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(a.read(expected.size(), 10000).size(), expected.size());
}

TEST(ChatMarkupFilter, SplitAnywhereGivesTheSameTextAndNeverCutsACharacter) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"<font color='#a1b2c3'>中</font>", "<font color='#a1b2c3'>中</font>"},
        {"a<img src=x>\xF0\x9F\x98\x80<b>", "a&lt;img src=x>\xF0\x9F\x98\x80<b>"},
        {"1 < 2 <b", "1 &lt; 2 &lt;b"}, // a "<" that never closes is text
        {"\xE4\xB8", "\xE4\xB8"},       // a character that never finishes passes as it came
    };
    for (const Case& c : cases) {
        EXPECT_EQ(server::filterChatMarkup(c.in), c.out) << c.in;
        for (size_t cut = 0; cut <= c.in.size(); ++cut) {
            server::ChatMarkupFilter f;
            std::string first, rest;
            f.feed(std::string_view(c.in).substr(0, cut), first);
            f.feed(std::string_view(c.in).substr(cut), rest);
            f.finish(rest);
            EXPECT_EQ(first + rest, c.out) << c.in << " cut at " << cut;
            // The first part ends on a character boundary: the next byte is no continuation.
            if (!rest.empty()) {
                EXPECT_NE(static_cast<unsigned char>(rest[0]) & 0xC0, 0x80) << c.in << " " << cut;
            }
        }
    }
}
