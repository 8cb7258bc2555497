// The chat relay over WebSocket, with real sockets on loopback: a browser's player and a TCP
// player see each other's lines through the one relay core, every bad upgrade or frame closes only
// its own connection with the fitting answer, pings are answered, and an address's cap and byte
// rate count its WebSocket and TCP connections together.
#include "server_fixture.h"
#include "ws_peer.h"

#include "chat/chat_markup.h"
#include "chat/chat_relay.h"
#include "net/websocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace servertest;

namespace {

struct WsRelay {
    explicit WsRelay(server::ChatConfig c = {}) : relay(setup(c), [this] { return nowMs.load(); }) {
        port = relay.start();
        wsPort = relay.wsPort();
    }
    static server::ChatConfig setup(server::ChatConfig c) {
        c.host = c.wsHost = "127.0.0.1";
        c.port = c.wsPort = 0;
        return c;
    }
    bool waitConnections(size_t n) {
        return relay.waitFor([n](const server::ChatStats& s) { return s.connections == n; }, 3000);
    }
    std::atomic<std::int64_t> nowMs{0};
    server::ChatRelay relay;
    int port = 0, wsPort = 0;
};

server::ChatConfig unlimited(server::ChatConfig c) {
    c.burst = c.burstBytes = c.addressBurstBytes = 1e12;
    return c;
}

// The text frames that make up `text`, read until it is whole: each one valid UTF-8, unmasked.
std::vector<std::string> framesOf(WsPeer& p, const std::string& text) {
    std::vector<std::string> frames;
    std::string got;
    while (got.size() < text.size()) {
        auto f = p.next();
        if (!f)
            break;
        EXPECT_EQ(f->opcode, 0x1);
        EXPECT_FALSE(f->masked) << "a server's frames are not masked";
        EXPECT_TRUE(server::isUtf8(f->payload)) << "a frame cut inside a character";
        got += f->payload;
        frames.push_back(f->payload);
    }
    EXPECT_TRUE(got == text) << got.size() << " of " << text.size() << " bytes";
    return frames;
}

} // namespace

TEST(ChatRelay, AWebSocketReaderAndATcpReaderSeeEachOthersLinesLongOnesCutAsTheTcpChatCutsThem) {
    server::ChatConfig cfg;
    cfg.maxRead = 4096;
    WsRelay r(unlimited(cfg));
    ASSERT_GE(r.wsPort, 0);
    WsPeer w(r.wsPort);
    ASSERT_TRUE(w.open()) << w.answer();
    Peer t(r.port);
    ASSERT_TRUE(r.waitConnections(2));

    const std::string said = "<font color='#aabbcc'>[ <b>小明</b> ]：你好 <img src='x'></font>";
    const std::string shown = server::filterChatMarkup(said);
    ASSERT_NE(shown.find("&lt;img"), std::string::npos);
    w.sendText(said);
    EXPECT_EQ(t.read(shown.size()), shown);
    EXPECT_EQ(framesOf(w, shown).size(), 1u) << "the sender's own line, one frame";
    t.send(said);
    EXPECT_EQ(framesOf(w, shown).size(), 1u);
    EXPECT_EQ(t.read(shown.size()), shown);

    // Longer than a read of the TCP chat: from TCP it reaches the WebSocket reader in pieces of
    // a read at most, one frame each, none cut inside a character; from the WebSocket it goes
    // out the same way.
    std::string longLine;
    while (longLine.size() < 3 * cfg.maxRead)
        longLine += "中文<b>x</b>";
    t.send(longLine);
    auto frames = framesOf(w, longLine);
    EXPECT_GE(frames.size(), 3u);
    // A read, with what the filter held back from the read before (a tag's start, part of a
    // character).
    const size_t piece = cfg.maxRead + server::ChatMarkupFilter::kMaxTag + 4;
    for (const std::string& f : frames)
        EXPECT_LE(f.size(), piece);
    EXPECT_TRUE(t.read(longLine.size()) == longLine);
    w.sendText(longLine);
    EXPECT_TRUE(t.read(longLine.size()) == longLine) << "the TCP reader gets the line whole";
    frames = framesOf(w, longLine);
    EXPECT_GE(frames.size(), 3u);
    for (const std::string& f : frames)
        EXPECT_LE(f.size(), piece);
}

TEST(ChatRelay, ABadWebSocketInputClosesOnlyItsConnectionWithTheFittingAnswer) {
    server::ChatConfig cfg;
    cfg.wsMaxMessage = 1000;
    WsRelay r(unlimited(cfg)); // one line after each case
    WsPeer a(r.wsPort), b(r.wsPort, "127.0.0.2");
    ASSERT_TRUE(a.open());
    ASSERT_TRUE(b.open());
    Peer t(r.port, 0, "127.0.0.3");
    ASSERT_TRUE(r.waitConnections(3));

    struct Case {
        const char* what;
        std::string upgrade; // empty: the usual one, then `frames`
        std::string frames;
        std::string answer;     // a refused upgrade: the start of its HTTP answer
        std::uint16_t code = 0; // else: the close frame's code
    };
    auto frag = [](std::uint8_t op, const std::string& s, bool fin) {
        return wsClientFrame(op, s, fin);
    };
    const Case cases[] = {
        {"an unmasked frame", "", wsClientFrame(0x1, "forged1", true, false), "", 1002},
        {"a message past the bound", "", wsClientFrame(0x1, "forged2" + std::string(1000, 'x')), "",
         1009},
        {"a binary frame", "", wsClientFrame(0x2, "forged3"), "", 1003},
        {"a fragment train past the bound", "",
         frag(0x1, "forged4" + std::string(400, 'x'), false) +
             frag(0x0, std::string(400, 'x'), false) + frag(0x0, std::string(400, 'x'), true),
         "", 1009},
        {"text that is not UTF-8", "", wsClientFrame(0x1, "forged5 \xC3\x28"), "", 1007},
        {"a surrogate in UTF-8", "", wsClientFrame(0x1, "forged6 \xED\xA0\x80"), "", 1007},
        {"a continuation with no message", "", frag(0x0, "forged7", true), "", 1002},
        {"a new message inside a fragmented one", "",
         frag(0x1, "forged8", false) + frag(0x1, "x", true), "", 1002},
        {"a ping longer than 125 bytes", "", wsClientFrame(0x9, std::string(126, 'p')), "", 1002},
        {"reserved bits", "", std::string(1, '\xC1') + wsClientFrame(0x1, "forged9").substr(1), "",
         1002},
        {"an unknown opcode", "", wsClientFrame(0x3, "forged10"), "", 1002},
        {"a close", "", wsClientFrame(0x8, std::string("\x03\xE8", 2) + "bye"), "", 1000},
        {"a key that is not 16 bytes", wsUpgradeRequest("c2hvcnQ="), "", "HTTP/1.1 400 ", 0},
        {"version 8", wsUpgradeRequest("dGhlIHNhbXBsZSBub25jZQ==", "8"), "", "HTTP/1.1 426 ", 0},
        {"no Upgrade header",
         "GET / HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
         "Sec-WebSocket-Version: 13\r\n\r\n",
         "", "HTTP/1.1 400 ", 0},
        {"a POST", "POST / HTTP/1.1\r\n\r\n", "", "HTTP/1.1 405 ", 0},
        {"TCP chat on the WebSocket port", "<b>forged11</b>", "", "HTTP/1.1 405 ", 0},
        {"an upgrade past its bound",
         "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(9000, 'p') + "\r\n\r\n", "",
         "HTTP/1.1 431 ", 0},
    };
    std::uint64_t badFrames = 0, badStarts = 0;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto peer = std::make_unique<WsPeer>(r.wsPort, "127.0.0.4");
        WsPeer& p = *peer;
        if (c.upgrade.empty()) {
            ASSERT_TRUE(p.open()) << p.answer();
            p.send(c.frames);
            auto f = p.next();
            ASSERT_TRUE(f.has_value()) << "a close frame";
            EXPECT_EQ(f->opcode, 0x8);
            EXPECT_EQ(f->closeCode(), c.code);
            if (c.code != 1000)
                ++badFrames;
        } else {
            EXPECT_FALSE(p.open(c.upgrade));
            EXPECT_EQ(p.answer().rfind(c.answer, 0), 0u) << p.answer();
            ++badStarts;
        }
        EXPECT_TRUE(p.drainToClose()) << "the relay closes it";
        peer.reset(); // and waits for it to close its side too
        EXPECT_TRUE(r.waitConnections(3));
        EXPECT_EQ(r.relay.stats().badFrames, badFrames);
        EXPECT_EQ(r.relay.stats().badStarts, badStarts);
        // The others chat on.
        const std::string line = "still " + std::to_string(n++);
        a.sendText(line);
        EXPECT_EQ(b.textUntil(line), line);
        EXPECT_EQ(t.readUntil(line), line);
        EXPECT_EQ(a.textUntil(line), line);
    }
    a.sendText("end;");
    std::string rest = b.textUntil("end;");
    EXPECT_EQ(rest, "end;") << "nothing of a bad connection was relayed";
    EXPECT_EQ(t.readUntil("end;"), "end;");
}

TEST(ChatRelay, AWebSocketPingIsAnsweredAndFragmentsAroundItMakeOneLine) {
    WsRelay r;
    WsPeer w(r.wsPort);
    ASSERT_TRUE(w.open());
    Peer t(r.port, 0, "127.0.0.2");
    ASSERT_TRUE(r.waitConnections(2));
    w.send(wsClientFrame(0x9, "are you there"));
    auto pong = w.next();
    ASSERT_TRUE(pong.has_value());
    EXPECT_EQ(pong->opcode, 0xA);
    EXPECT_EQ(pong->payload, "are you there");
    // A pong is passed over; a ping between the fragments of a message is answered at once, and
    // the message is one line, its character split between the fragments put back together.
    w.send(wsClientFrame(0xA, "unasked") + wsClientFrame(0x1, "<b>你", false) +
           wsClientFrame(0x9, "p") + wsClientFrame(0x0, "\xE5", false) +
           wsClientFrame(0x0, "\xA5\xBD</b>", true));
    pong = w.next();
    ASSERT_TRUE(pong.has_value());
    EXPECT_EQ(pong->opcode, 0xA);
    EXPECT_EQ(pong->payload, "p");
    EXPECT_EQ(t.read(13), "<b>你好</b>");
    auto line = w.next();
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->payload, "<b>你好</b>");
    // Its close is answered; a peer that then keeps its side open is closed after the wait.
    w.send(wsClientFrame(0x8, ""));
    auto close = w.next();
    ASSERT_TRUE(close.has_value());
    EXPECT_EQ(close->opcode, 0x8);
    EXPECT_EQ(close->payload, "");
    EXPECT_TRUE(r.waitConnections(2)) << "kept while its peer may still close";
    r.nowMs += server::limits::kChatWsCloseWaitMs + 1;
    r.relay.wake();
    EXPECT_TRUE(r.waitConnections(1));
    EXPECT_TRUE(w.drainToClose());
}

TEST(ChatRelay, AnAddressesCapAndByteRateCountItsWebSocketAndTcpConnectionsTogether) {
    server::ChatConfig cfg;
    cfg.perAddress = 2;
    cfg.addressBurstBytes = cfg.addressBytesPerSecond = 100;
    WsRelay r(cfg);
    Peer reader(r.port, 0, "127.0.0.2");
    Peer t(r.port);
    WsPeer w(r.wsPort);
    ASSERT_TRUE(w.open());
    ASSERT_TRUE(r.waitConnections(3));
    WsPeer third(r.wsPort);
    EXPECT_TRUE(third.drainToClose()) << "a third connection of 127.0.0.1, over WebSocket";
    Peer fourth(r.port);
    EXPECT_TRUE(fourth.drainToClose()) << "and over TCP";
    WsPeer other(r.wsPort, "127.0.0.3");
    EXPECT_TRUE(other.open()) << "another address still gets in";
    ASSERT_TRUE(r.waitConnections(4));
    // The WebSocket spends the address's whole allowance: the TCP connection of the address
    // waits for it too.
    w.sendText(std::string(100, 'a'));
    EXPECT_EQ(reader.read(100), std::string(100, 'a'));
    ASSERT_TRUE(r.relay.waitFor([](const server::ChatStats& s) { return s.paused == 2; }, 3000));
    t.send("from tcp");
    const auto relayed = r.relay.stats().relayed;
    r.nowMs += 1000;
    r.relay.wake();
    EXPECT_EQ(reader.read(8), "from tcp");
    EXPECT_EQ(r.relay.stats().relayed, relayed + 1);
}

TEST(ChatRelay, BehindATrustedBalancerAWebSocketIsCountedAsTheClientTheHeaderNames) {
    server::ChatConfig cfg;
    cfg.trustedProxies = {"127.0.0.1"};
    WsRelay r(cfg);
    std::mutex mutex;
    std::vector<std::string> heard;
    r.relay.onAccepted([&](const std::string& address, const std::string& text) {
        std::lock_guard lock(mutex);
        heard.push_back(address + " " + text);
    });
    Peer reader(r.port, 0, "127.0.0.2");
    WsPeer viaBalancer(r.wsPort);
    viaBalancer.send("PROXY TCP4 198.51.100.7 127.0.0.1 40000 8082\r\n");
    ASSERT_TRUE(viaBalancer.open());
    viaBalancer.sendText("hi");
    EXPECT_EQ(reader.read(2), "hi");
    WsPeer forger(r.wsPort, "127.0.0.3");
    forger.send("PROXY TCP4 198.51.100.8 127.0.0.1 40000 8082\r\n");
    EXPECT_FALSE(forger.open());
    EXPECT_TRUE(forger.drainToClose()) << "a PROXY header from a peer that is no balancer";
    std::lock_guard lock(mutex);
    EXPECT_EQ(heard, std::vector<std::string>{"198.51.100.7 hi"});
}
