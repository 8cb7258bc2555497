// The chat relay with several real sockets: every chunk to every connection, the sender's
// included; limits on rate and connections; a reader behind loses the oldest pieces, not its
// connection, and a flood from one address costs nobody else anything.
#include "chat_flood.h"
#include "server_fixture.h"
#include "tls_peer.h"

#include "tests/support/TestAuthority.h"

#include "chat/chat_markup.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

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

// No rate limit on senders.
server::ChatConfig unlimited(server::ChatConfig c) {
    c.burst = c.burstBytes = c.addressBurstBytes = 1e12;
    return c;
}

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

// The marker of chunk i, at the front of a chunk of `size` bytes.
std::string markedChunk(size_t i, size_t size) {
    // Appended, which GCC 12's Release build does not take for an overlapping copy.
    std::string c = "[";
    c += std::to_string(i);
    c += ']';
    c.resize(size, 'z');
    return c;
}

TEST(ChatRelay, AReaderTooFarBehindLosesTheOldestPiecesWithOneNoticeAndKeepsItsConnection) {
    server::ChatConfig cfg;
    cfg.maxOutBuffer = 64 * 1024;
    cfg.sendBuffer = 16 * 1024;
    Relay r(unlimited(cfg));
    Peer fast(r.port), slow(r.port, 4096);
    ASSERT_TRUE(r.waitConnections(2));
    // The pieces come in batches (as the bus hands over what it heard), each fanned out in one
    // round of the relay before anything of it is written; the fast reader getting a batch whole
    // is the sign that its round is done, and what the round lost is counted by then. Batches go
    // until one makes the slow reader lose pieces: so every loss happens in that one round,
    // whatever the slow reader's kernel takes, and when.
    constexpr size_t kBatch = 4; // 16,000 bytes: the fast reader's queue holds one
    auto batch = [&](size_t from) {
        std::vector<std::pair<std::string, std::string>> pieces;
        std::string all;
        for (size_t i = from; i < from + kBatch; ++i) {
            pieces.emplace_back("node 127.0.0.9", markedChunk(i, 4000));
            all += pieces.back().second;
        }
        r.relay.deliver(std::move(pieces));
        return fast.read(all.size(), 10'000) == all;
    };
    size_t sent = 0;
    while (r.relay.stats().lost == 0 && sent < 2000) {
        ASSERT_TRUE(batch(sent)) << "the fast reader gets every piece; after " << sent;
        sent += kBatch;
    }
    ASSERT_GT(r.relay.stats().lost, 0u);
    const size_t kAll = sent;
    const auto lost = r.relay.stats().lost;
    std::string last = markedChunk(kAll - 1, 4000);
    std::string got = slow.readUntil(last, 10000);
    ASSERT_NE(got.find(last), std::string::npos) << "the slow reader gets the newest piece";
    EXPECT_FALSE(slow.closed());
    EXPECT_EQ(r.relay.stats().stalled, 0u);
    EXPECT_EQ(r.relay.stats().connections, 2u);
    EXPECT_EQ(r.relay.stats().lost, lost);
    // What it got: the first pieces, one notice of how many it lost, then the newest, in order.
    std::string notice = server::chatLostNotice(lost);
    size_t at = got.find(notice);
    ASSERT_NE(at, std::string::npos) << "one notice with the count of the lost pieces";
    EXPECT_EQ(got.find("漏掉了", at + notice.size()), std::string::npos) << "only one notice";
    size_t before = 0;
    while (got.compare(before * 4000, 4000, markedChunk(before, 4000)) == 0 &&
           (before + 1) * 4000 <= at)
        ++before;
    EXPECT_EQ(before * 4000, at) << "whole pieces from the first, up to the notice";
    std::string expectedRest;
    for (size_t i = before + lost; i < kAll; ++i)
        expectedRest += markedChunk(i, 4000);
    EXPECT_TRUE(got.substr(at + notice.size()) == expectedRest) << "then the newest, whole";
    // And the chat goes on for it.
    slow.send("after");
    EXPECT_EQ(slow.read(5), "after");
    EXPECT_EQ(fast.read(5), "after");
}

TEST(ChatRelay, OnlyAReaderThatTakesNextToNothingForAStallPeriodIsClosed) {
    server::ChatConfig cfg;
    cfg.sendBuffer = 16 * 1024;
    cfg.greetMs = 0;
    cfg.stallMs = 60'000;
    cfg.stallBytes = 16 * 1024;
    Relay r(unlimited(cfg));
    Peer sender(r.port), fast(r.port), stuck(r.port, 4096), slow(r.port, 4096);
    ASSERT_TRUE(r.waitConnections(4));
    // Far more than the kernel holds for the two that do not keep up, so that text waits for
    // them all the time.
    for (size_t i = 0; i < 128; ++i) {
        std::string chunk = markedChunk(i, 4000);
        sender.send(chunk);
        ASSERT_EQ(fast.read(chunk.size()), chunk);
        ASSERT_EQ(sender.read(chunk.size()), chunk);
    }
    auto period = [&](std::int64_t ms) {
        r.nowMs += ms;
        r.relay.wake();
        // A round of the relay has looked at the clock: the first tick is read and sent in a
        // round that ends with the check of the times, the second in a later round, so once the
        // second is here the first round's check is done and the clock may move again.
        for (int i = 0; i < 2; ++i) {
            sender.send("tick");
            EXPECT_EQ(fast.read(4), "tick");
            EXPECT_EQ(sender.read(4), "tick");
        }
    };
    period(59'000);
    EXPECT_EQ(r.relay.stats().connections, 4u) << "59 s without reading is not yet too long";
    // The slow one reads in each period, more than the kernel holds for it (so the relay has
    // sent it that much meanwhile); the stuck one never reads. Its kernel takes a few buffers
    // full in its first period, nothing after.
    // What the relay sends into the room a read makes goes out in its next rounds, which on a
    // busy machine may come after the test moves the clock: two rounds at the same time first,
    // so that those bytes count in the period of the read.
    auto settle = [&] {
        period(0);
        period(0);
    };
    EXPECT_EQ(slow.read(100'000, 10'000).size(), 100'000u);
    settle();
    period(1'001);
    EXPECT_EQ(slow.read(100'000, 10'000).size(), 100'000u);
    settle();
    period(60'001);
    EXPECT_TRUE(stuck.drainToClose());
    ASSERT_TRUE(r.waitConnections(3));
    EXPECT_EQ(r.relay.stats().stalled, 1u);
    EXPECT_FALSE(slow.closed()) << "a slow reader that reads keeps its connection";
    // Readers with nothing waiting stay however long; the slow one, still behind and now
    // reading nothing, is closed at the end of its period.
    period(600'000);
    EXPECT_TRUE(slow.drainToClose());
    EXPECT_TRUE(r.waitConnections(2));
    EXPECT_EQ(r.relay.stats().stalled, 2u);
}

TEST(ChatRelay, TheByteRateHoldsEachConnectionAndEachAddressAndLosesNothing) {
    struct Case {
        const char* what;
        double burstBytes, addressBurstBytes;
        std::vector<std::string> sent; // by connections from one address, in turn
        size_t first;                  // bytes relayed before the clock moves
    };
    const Case cases[] = {
        {"one connection", 100, 1e9, {std::string(150, 'a')}, 100},
        {"two connections of one address",
         1e9,
         100,
         {std::string(80, 'a'), std::string(80, 'b')},
         100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server::ChatConfig cfg;
        cfg.burstBytes = c.burstBytes;
        cfg.bytesPerSecond = c.burstBytes;
        cfg.addressBurstBytes = c.addressBurstBytes;
        cfg.addressBytesPerSecond = c.addressBurstBytes;
        Relay r(cfg);
        Peer reader(r.port, 0, "127.0.0.2");
        std::vector<std::unique_ptr<Peer>> senders;
        std::string all;
        for (const std::string& text : c.sent) {
            senders.push_back(std::make_unique<Peer>(r.port));
            all += server::filterChatMarkup(text);
        }
        const size_t total = all.size();
        ASSERT_TRUE(r.waitConnections(senders.size() + 1));
        for (size_t i = 0; i < senders.size(); ++i)
            senders[i]->send(c.sent[i]);
        // Every sender of the address is paused once the allowance is spent.
        ASSERT_TRUE(r.relay.waitFor(
            [&](const server::ChatStats& s) { return s.throttled >= senders.size(); }, 3000));
        std::string got = reader.read(c.first);
        EXPECT_EQ(got.size(), c.first);
        r.nowMs += 1000;
        r.relay.wake();
        got += reader.read(total - got.size());
        EXPECT_EQ(got.size(), total) << "the rest follows once the allowance is back";
        std::string sortedGot = got, sortedAll = all;
        std::sort(sortedGot.begin(), sortedGot.end());
        std::sort(sortedAll.begin(), sortedAll.end());
        EXPECT_EQ(sortedGot, sortedAll) << "nothing lost";
    }
}

TEST(ChatRelay, AnAllowanceThatComesBackIsSpentOnceByAllConnectionsOfTheAddress) {
    server::ChatConfig cfg;
    cfg.addressBurstBytes = cfg.addressBytesPerSecond = 100;
    Relay r(cfg);
    Peer reader(r.port, 0, "127.0.0.2");
    Peer a(r.port), b(r.port);
    ASSERT_TRUE(r.waitConnections(3));
    // The address's whole allowance: both of its connections are held.
    a.send(std::string(100, 'a'));
    ASSERT_EQ(reader.read(100).size(), 100u);
    ASSERT_TRUE(r.relay.waitFor([](const server::ChatStats& s) { return s.paused == 2; }, 3000));
    // Both have text waiting when the allowance comes back, so both may be read in one round.
    a.send(std::string(100, 'c'));
    b.send(std::string(100, 'b'));
    std::string got;
    for (std::int64_t second = 1; got.size() < 200 && second <= 4; ++second) {
        r.nowMs = second * 1000;
        r.relay.wake();
        // Held again once the second's allowance is spent: what it let through has been written
        // to the reader by then, and nothing more comes in this second.
        ASSERT_TRUE(r.relay.waitFor(
            [&](const server::ChatStats& s) { return s.clockMs == r.nowMs && s.paused == 2; },
            3000));
        std::string now = reader.read(1000, 0);
        EXPECT_EQ(now.size(), 100u) << "second " << second << ": one allowance for both";
        got += now;
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, std::string(100, 'b') + std::string(100, 'c')) << "nothing lost";
}

TEST(ChatRelay, AnAddressWhoseConnectionsAllLeftKeepsWhatItSpentUntilItIsRefilled) {
    server::ChatConfig cfg;
    cfg.addressBurstBytes = cfg.addressBytesPerSecond = 100;
    Relay r(cfg);
    Peer reader(r.port, 0, "127.0.0.2");
    std::string got;
    {
        Peer flood(r.port);
        ASSERT_TRUE(r.waitConnections(2));
        flood.send(std::string(100, 'a')); // the address's whole allowance
        got = reader.read(100);
        ASSERT_EQ(got.size(), 100u);
    }
    ASSERT_TRUE(r.waitConnections(1)) << "the address has no connection left";
    // It comes back at once: its allowance is still spent, so what it sends waits.
    const auto throttled = r.relay.stats().throttled;
    Peer again(r.port);
    again.send(std::string(100, 'b'));
    ASSERT_TRUE(
        r.relay.waitFor([&](const server::ChatStats& s) { return s.throttled > throttled; }, 3000))
        << "reconnecting bought a fresh allowance";
    EXPECT_EQ(r.relay.stats().relayed, 1u);
    r.nowMs += 1000; // the refill time
    r.relay.wake();
    EXPECT_EQ(reader.read(100), std::string(100, 'b'));
}

TEST(ChatRelay, ThroughAFloodFromSixtyAddressesASlowReaderGetsEveryLineOfEveryPlayer) {
    Relay r; // the defaults, as the server runs
    constexpr size_t kFloodAddresses = 60, kPlayers = 20, kSteps = 10;
    const size_t perAddress = server::ChatConfig{}.perAddress;
    constexpr size_t kTakesPerSecond = 40'000;
    // Only a bound on a wait for what must come, however busy the machine.
    constexpr int kGuardMs = 60'000;
    Peer reader(r.port, 4096, "127.0.3.1");
    std::vector<std::unique_ptr<Peer>> players, flooders;
    for (size_t i = 0; i < kPlayers; ++i)
        players.push_back(
            std::make_unique<Peer>(r.port, 0, ("127.0.2." + std::to_string(i + 1)).c_str()));
    for (size_t a = 0; a < kFloodAddresses; ++a)
        for (size_t i = 0; i < perAddress; ++i)
            flooders.push_back(
                std::make_unique<Peer>(r.port, 4096, ("127.0.1." + std::to_string(a + 1)).c_str()));
    ASSERT_TRUE(r.relay.waitFor(
        [&](const server::ChatStats& s) { return s.connections == flooders.size() + kPlayers + 1; },
        20'000));

    // Every flooding connection writes "<" as fast as the relay takes it.
    Flood flood(flooders, 16 * 1024);
    auto line = [](size_t player, size_t step) { return chatLine("p", player, step); };
    // The relay has looked at its clock at `now` and holds every flooding connection by a rate
    // limit: the flood of that second is in the queues, and nothing more of it comes until the
    // clock moves. So each second goes the same way however slowly the relay's rounds run: the
    // flood, then the players' lines, then what the reader takes.
    auto floodTaken = [&](std::int64_t now) {
        return r.relay.waitFor(
            [&](const server::ChatStats& s) {
                return s.clockMs == now && s.paused == flooders.size();
            },
            kGuardMs);
    };
    // Each second of the relay's clock every player says a line and the reader takes 40 KB.
    // (What went wrong is told once the flood has stopped.)
    std::string got, wrong;
    for (size_t step = 0; step < kSteps && wrong.empty(); ++step) {
        if (!floodTaken(r.nowMs)) {
            wrong = "step " + std::to_string(step) + ": the flood was not held";
            break;
        }
        const auto relayed = r.relay.stats().relayed;
        for (size_t p = 0; p < kPlayers; ++p)
            players[p]->send(line(p, step));
        if (!r.relay.waitFor(
                [&](const server::ChatStats& s) { return s.relayed == relayed + kPlayers; },
                kGuardMs))
            wrong = "step " + std::to_string(step) + ": the relay did not read every player's line";
        got += reader.read(kTakesPerSecond, kGuardMs);
        r.nowMs += 1000;
        r.relay.wake();
    }
    if (wrong.empty() && !floodTaken(r.nowMs))
        wrong = "the last second: the flood was not held";
    flood.stop();
    ASSERT_EQ(wrong, "");
    // Then what it still has waiting (nothing more comes: the clock stands).
    auto missing = [&] {
        for (size_t p = 0; p < kPlayers; ++p)
            if (got.find(line(p, kSteps - 1)) == std::string::npos)
                return true;
        return false;
    };
    while (missing()) {
        std::string more = reader.readSome(kGuardMs);
        if (more.empty())
            break;
        got += more;
    }
    EXPECT_FALSE(reader.closed());
    EXPECT_GT(r.relay.stats().lost, 0u) << "the reader was far behind";
    for (size_t p = 0; p < kPlayers; ++p) {
        SCOPED_TRACE("player " + std::to_string(p));
        std::vector<std::string> lines;
        for (size_t step = 0; step < kSteps; ++step)
            lines.push_back(line(p, step));
        ASSERT_NO_FATAL_FAILURE(expectInOrder(got, lines));
    }
}

TEST(ChatRelay, AFloodFromOneAddressCostsNoReaderItsConnectionOrALine) {
    const server::ChatConfig defaults;
    Relay r; // the defaults, as the server runs
    constexpr size_t kReaders = 20, kFlooders = 16, kSteps = 40;
    std::vector<std::unique_ptr<Peer>> readers, flooders;
    for (size_t i = 0; i < kReaders; ++i)
        readers.push_back(
            std::make_unique<Peer>(r.port, 0, ("127.0.0." + std::to_string(i + 2)).c_str()));
    for (size_t i = 0; i < kFlooders; ++i)
        flooders.push_back(std::make_unique<Peer>(r.port));
    ASSERT_TRUE(r.waitConnections(kReaders + kFlooders));

    // The flood: every connection of 127.0.0.1 writes "<" as fast as the relay takes it.
    Flood flood(flooders, 64 * 1024);
    ChatReaders reading(readers);
    std::vector<std::string> lines;
    for (size_t step = 0; step < kSteps; ++step)
        lines.push_back(chatLine("r", step % kReaders, step));
    // 4 s of the relay's time in 100 ms steps; at each step one reader says a line, and every
    // reader must have it before the clock moves on.
    bool allArrived = true;
    for (size_t step = 0; step < kSteps && allArrived; ++step) {
        readers[step % kReaders]->send(lines[step]);
        allArrived = reading.waitAll(lines[step]);
        r.nowMs += 100;
        r.relay.wake();
    }
    flood.stop();
    const std::vector<std::string>& got = reading.stop();
    ASSERT_TRUE(allArrived) << "a line of a reader did not reach every reader";

    const server::ChatStats s = r.relay.stats();
    EXPECT_EQ(s.connections, kReaders + kFlooders) << "nobody lost his connection";
    EXPECT_EQ(s.stalled, 0u);
    EXPECT_GT(s.throttled, 0u);
    const double seconds = kSteps * 0.1;
    for (size_t i = 0; i < kReaders; ++i) {
        SCOPED_TRACE("reader " + std::to_string(i));
        // The flood reached the readers only as fast as one address may send.
        ASSERT_NO_FATAL_FAILURE(expectReadThroughFlood(got[i], lines, defaults, seconds));
    }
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

TEST(ChatRelay, AFullRelayLetsANewcomerInInPlaceOfTheLongestSilentOfTheAddressWithMost) {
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
    // Each says something at its own time: `other` has been silent longest of all, but it is
    // its address's only connection; of 127.0.0.1, which holds most, `a` has.
    for (Peer* p : {&other, &a, &b}) {
        const std::string said = "said" + std::to_string(r.nowMs.load());
        p->send(said);
        ASSERT_NE(p->readUntil(said).find(said), std::string::npos);
        r.nowMs += 1000;
    }
    Peer newcomer(r.port, 0, "127.0.0.3");
    EXPECT_TRUE(a.drainToClose()) << "the longest silent of the address with most makes room";
    ASSERT_TRUE(r.waitConnections(3));
    newcomer.send("hello");
    EXPECT_NE(newcomer.readUntil("hello").find("hello"), std::string::npos) << "the newcomer chats";
    EXPECT_NE(other.readUntil("hello").find("hello"), std::string::npos);
    EXPECT_NE(b.readUntil("hello").find("hello"), std::string::npos);
    EXPECT_FALSE(other.closed() || b.closed() || newcomer.closed());
    EXPECT_EQ(r.relay.stats().evicted, 1u);
    EXPECT_EQ(r.relay.stats().refused, 1u);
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
    cfg.maxOutBuffer = 4 << 20;
    Relay r(unlimited(cfg));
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
        {"<font color='#a1b2c3' size='12' >x</font>", "<font color='#a1b2c3' size='12' >x</font>"},
        {"<font size='1234' >", "&lt;font size='1234' >"},
        {"<font color='#a1b2c'>", "&lt;font color='#a1b2c'>"},
        {"<b " + std::string(70, ' ') + ">", "&lt;b " + std::string(70, ' ') + ">"}, // too long
        {"<<b>>", "&lt;<b>>"},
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

TEST(ChatRelay, OverTlsAClearTextClientAndAStalledHandshakeAreDroppedWhileTheOthersChat) {
    testsupport::TestAuthority ca;
    testsupport::TestCertificate cert = ca.issue("127.0.0.1");
    server::ChatConfig cfg;
    cfg.tls = {cert.cert, cert.key};
    Relay r(cfg);
    TlsPeer a(r.port, ca.pem()), b(r.port, ca.pem());
    ASSERT_TRUE(a.ready()) << a.failure();
    ASSERT_TRUE(b.ready()) << b.failure();
    Peer stalled(r.port); // connects and never begins its handshake
    ASSERT_TRUE(r.waitConnections(3));
    a.send("<b>a</b>");
    EXPECT_EQ(b.readUntil("<b>a</b>"), "<b>a</b>");
    EXPECT_EQ(a.readUntil("<b>a</b>"), "<b>a</b>");

    Peer clear(r.port); // a client that speaks clear text on the TLS port
    clear.send("<b>hello</b>");
    std::string back;
    for (std::string piece; !(piece = clear.readSome()).empty();)
        back += piece;
    EXPECT_TRUE(clear.closed());
    EXPECT_EQ(back.find("<b>"), std::string::npos) << back;
    EXPECT_EQ(r.relay.stats().badStarts, 1u);
    // The relay's markup filter and limits hold over TLS as in clear text.
    b.send("1 < 2<img src='x'>");
    EXPECT_EQ(a.readUntil("&lt;img src='x'>"), "1 &lt; 2&lt;img src='x'>");
    EXPECT_EQ(b.readUntil("&lt;img src='x'>"), "1 &lt; 2&lt;img src='x'>");

    // The handshake that never begins is closed when a silent newcomer would be; the players
    // who spoke stay.
    r.nowMs += server::limits::kChatGreetMs + 1;
    r.relay.wake();
    EXPECT_TRUE(stalled.drainToClose());
    EXPECT_EQ(r.relay.stats().timedOut, 1u);
    a.send("still here");
    EXPECT_EQ(b.readUntil("still here"), "still here");
}

namespace {

// A PROXY header of version 2 (TCP over IPv4, or IPv6 when `source` has a colon; LOCAL when
// `source` is empty).
std::string proxyV2(const std::string& source) {
    std::string h("\r\n\r\n\0\r\nQUIT\n", 12);
    if (source.empty())
        return h + std::string("\x20\x00\x00\x00", 4);
    bool six = source.find(':') != std::string::npos;
    std::string body(six ? 36 : 12, '\0');
    inet_pton(six ? AF_INET6 : AF_INET, source.c_str(), body.data());
    inet_pton(six ? AF_INET6 : AF_INET, six ? "::1" : "127.0.0.1", body.data() + (six ? 16 : 4));
    body[six ? 33 : 9] = 80; // the ports
    body[six ? 35 : 11] = 81;
    body += std::string("\x03\x00\x02"
                        "ab",
                        5); // a TLV the relay passes over
    h += six ? "\x21\x21" : "\x21\x11";
    h += static_cast<char>(body.size() >> 8);
    h += static_cast<char>(body.size() & 0xff);
    return h + body;
}

} // namespace

TEST(ChatRelay, APROXYHeaderNamesTheClientOnlyFromATrustedProxy) {
    server::ChatConfig cfg;
    cfg.trustedProxies = {"127.0.0.1"};
    cfg.perAddress = 1;
    Relay r(cfg);
    std::mutex mutex;
    std::vector<std::string> heard; // "ADDRESS TEXT", as the chat bus gets them
    r.relay.onAccepted([&](const std::string& address, const std::string& text) {
        std::lock_guard lock(mutex);
        heard.push_back(address + " " + text);
    });
    auto lastHeard = [&] {
        std::lock_guard lock(mutex);
        return heard.empty() ? std::string() : heard.back();
    };
    Peer reader(r.port, 0, "127.0.0.2");
    reader.send("r;");
    ASSERT_EQ(reader.readUntil("r;"), "r;");
    EXPECT_EQ(lastHeard(), "127.0.0.2 r;");

    struct Case {
        const char* what;
        const char* from;
        std::string sent;
        std::string heard; // empty: the connection is closed and nothing of it relayed
    };
    const std::string v1 = "PROXY TCP4 198.51.100.7 127.0.0.1 40000 8081\r\n";
    const Case cases[] = {
        {"version 1 from the balancer", "127.0.0.1", v1 + "<b>v1</b>", "198.51.100.7 <b>v1</b>"},
        {"version 2, IPv4", "127.0.0.1", proxyV2("203.0.113.9") + "v2", "203.0.113.9 v2"},
        {"version 2, IPv6 (its /64)", "127.0.0.1", proxyV2("2001:db8:1:2::5") + "six",
         "2001:db8:1:2::/64 six"},
        {"version 2, LOCAL: the balancer's own", "127.0.0.1", proxyV2("") + "own", "127.0.0.1 own"},
        {"version 1 from a peer that is no proxy", "127.0.0.3",
         "PROXY TCP4 198.51.100.8 127.0.0.1 1 2\r\nforged1", ""},
        {"version 2 from a peer that is no proxy", "127.0.0.3", proxyV2("198.51.100.8") + "forged2",
         ""},
        {"the balancer without a header", "127.0.0.1", "<b>forged3</b>", ""},
        {"a malformed version 1 line", "127.0.0.1",
         "PROXY TCP4 198.51.100.999 127.0.0.1 1 2\r\nforged4", ""},
        {"a version 1 line past its 107 bytes", "127.0.0.1", "PROXY " + std::string(120, 'x'), ""},
        {"a second header from the client behind the balancer", "127.0.0.1",
         "PROXY TCP4 198.51.100.11 127.0.0.1 1 2\r\nPROXY TCP4 10.0.0.1 127.0.0.1 1 2\r\nforged5",
         ""},
        {"a client past its address's cap behind the balancer", "127.0.0.1", v1 + "forged6", ""},
    };
    std::vector<std::unique_ptr<Peer>> open; // the accepted stay, holding their address's place
    std::uint64_t refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = std::make_unique<Peer>(r.port, 0, c.from);
        ASSERT_TRUE(p->connected());
        p->send(c.sent);
        if (c.heard.empty()) {
            EXPECT_TRUE(p->drainToClose());
            ++refused;
            EXPECT_TRUE(r.relay.waitFor(
                [&](const server::ChatStats& s) { return s.badStarts == refused; }, 3000));
            continue;
        }
        std::string text = c.heard.substr(c.heard.find(' ') + 1);
        EXPECT_EQ(reader.readUntil(text), text);
        EXPECT_EQ(lastHeard(), c.heard);
        open.push_back(std::move(p));
    }
    reader.send("end;");
    std::string rest = reader.readUntil("end;");
    EXPECT_EQ(rest.find("forged"), std::string::npos) << rest;
    EXPECT_EQ(rest, "end;");
}
