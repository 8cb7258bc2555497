/*
 * Drives the chat model against small local relays over plain TCP and TLS, and checks how the chat
 * settings are read. The model reports on an event bus: status lines and received messages both
 * arrive as SEND_MSG and are gathered in one list, while CONNECT_SUCCESS is counted. A test names
 * a server, starts connecting and runs the loop until the expected line has come, then compares
 * the list with what the relay received. Because status and messages share the list, the tests
 * rely on its order, with the connection line first. The settings tests need neither loop nor
 * relay.
 */
#include "mygame/model/chat/ChatModel.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/net/HttpClient.h"
#include "mygame/Setting.h"
#include "mygame/model/chat/event/ChatDataEvent.h"
#include "mygame/model/chat/event/ControllPanelEvent.h"
#include "mygame/net/ServerSettings.h"
#include "tests/support/TcpTestRelay.h"
#include "tests/support/TestAuthority.h"
#include "tests/support/TlsTestRelay.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

using namespace engine;
using mygame::ChatModel;

namespace {
// The loop and the bus are declared before the model, so they outlive it on destruction. The clock
// is virtual, which lets a test step through the retry pauses to the millisecond.
struct Chat : ::testing::Test {
    Loop loop{Loop::Time::Virtual};
    std::shared_ptr<EventDispatcher> bus = std::make_shared<EventDispatcher>();
    ChatModel chat;
    std::vector<std::string> lines;
    int connected = 0;
    void SetUp() override {
        chat.setEventDispatcher(bus);
        bus->addEventListener(mygame::ControllPanelEvent::SEND_MSG,
                              Callback<Event&>([this](Event& e) {
                                  lines.push_back(e.as<mygame::ControllPanelEvent>()->msg());
                              }));
        bus->addEventListener(mygame::ChatDataEvent::CONNECT_SUCCESS,
                              Callback<Event&>([this](Event&) { ++connected; }));
    }
    // The address has to be set before connecting starts, as startConnecting takes none.
    void connectTo(int port) {
        chat.setServer("127.0.0.1", port);
        chat.startConnecting();
    }
};
} // namespace

TEST_F(Chat, MessagesGoOutAsTheyAreWithFullWidthHyphensAndComeBackThroughTheRelay) {
    testsupport::TcpTestRelay relay;
    connectTo(relay.port());
    ASSERT_TRUE(loop.waitUntil([&] { return connected == 1; }));
    EXPECT_EQ(lines, (std::vector<std::string>{"成功连接到了聊天服务器。"}));
    // The two hyphens of the date are what changes on the way out. Each one-byte hyphen becomes
    // the three bytes EF BC 8D, so the 10 bytes of "2024-01-02" become 14; the tags and the
    // Chinese text stay as they are.
    std::string msg = "<font color='#00ff00'>[ <b>小明</b> ]：2024-01-02 你好</font>";
    chat.sendToServer(msg);
    ASSERT_TRUE(loop.waitUntil([&] { return lines.size() == 2; }));
    // The literal is split after each \x8D because a hex escape takes in every hex digit that
    // follows, so the digits of "01" would become part of it.
    std::string wire = "<font color='#00ff00'>[ <b>小明</b> ]：2024\xEF\xBC\x8D"
                       "01\xEF\xBC\x8D"
                       "02 你好</font>";
    EXPECT_EQ(relay.received(), wire); // UTF-8, nothing appended
    EXPECT_EQ(lines[1], wire);         // shown when the relay sends it back
    // The line is there as soon as send returns, with no turn of the loop. The last check of this
    // test shows that the relay never got it.
    chat.send("登陆游戏！");           // local only
    EXPECT_EQ(lines.back(), "登陆游戏！");
    relay.closeAll();
    ASSERT_TRUE(loop.waitUntil([&] { return lines.size() == 4; }));
    EXPECT_EQ(lines.back(), "<font color='#ff0000'>聊天连接被关闭!。</font>");
    EXPECT_EQ(relay.received(), wire);
}

TEST_F(Chat, ARefusedConnectionIsARedLineAndSendingIsDroppedWithATrace) {
    int port;
    {
        // Gives up its port at the end of the block, so the address is a real one that now
        // refuses.
        testsupport::TcpTestRelay gone;
        port = gone.port();
    }
    connectTo(port);
    ASSERT_TRUE(loop.waitUntil([&] { return !lines.empty(); }));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"<font color='#ff0000'>聊天服务器连接失败。</font>"}));
    EXPECT_EQ(connected, 0);
    // Made after the failed connection, so the trace it finds comes from the send.
    fixtures::TraceCapture log;
    chat.sendToServer("hello");
    EXPECT_TRUE(log.contains("[ChatModel]the socket is not connected"));
}

TEST_F(Chat, ALostConnectionIsMadeAgainThroughTheSameAddressAfterAGrowingPause) {
    using mygame::Setting;
    // Held by pointer so the relay can be stopped and started again in the middle of the test.
    auto relay = std::make_unique<testsupport::TcpTestRelay>();
    const int port = relay->port();
    connectTo(port);
    // Waits for both ends, since a client can be connected before the relay has accepted. Stopping
    // the relay in between would test something else.
    ASSERT_TRUE(loop.waitUntil([&] { return connected == 1 && relay->open() == 1; }));
    const std::string red = "<font color='#ff0000'>聊天连接被关闭!。</font>";

    relay.reset(); // the relay stops: the connection closes, the address refuses
    ASSERT_TRUE(loop.waitUntil([&] { return lines.size() == 2; }));
    EXPECT_EQ(lines[1], red);
    // The attempts fail while it is away, each after a longer pause up to the bound, and are
    // only traced.
    fixtures::TraceCapture log;
    std::vector<double> pauses;
    // The pause reads above zero while a retry is scheduled and not while an attempt is running.
    // One millisecond short of the pause nothing may have started; the last millisecond starts the
    // attempt, and the wait ends when its failure has scheduled the next one.
    for (int i = 0; i < 5; ++i) {
        ASSERT_GT(chat.retryPauseMs(), 0);
        pauses.push_back(chat.retryPauseMs());
        loop.advance(chat.retryPauseMs() - 1);
        EXPECT_GT(chat.retryPauseMs(), 0) << "not before its time";
        loop.advance(1);
        ASSERT_TRUE(loop.waitUntil([&] { return chat.retryPauseMs() > 0; }));
    }
    const double first = Setting::chatRetryFirstMs, most = Setting::chatRetryMaxMs;
    // The pause doubles from the first value: one, two and four times, after which the bound holds
    // it at most for the fourth and fifth.
    EXPECT_EQ(pauses, (std::vector<double>{first, 2 * first, 4 * first, most, most}));
    EXPECT_EQ(lines.size(), 2u) << "one red line for the whole outage";
    EXPECT_TRUE(log.contains("[ChatModel]"));

    // Back on the same address: one line says so, and the chat works again; the panel is not
    // told to announce the player a second time.
    relay = std::make_unique<testsupport::TcpTestRelay>(true, port);
    // This is the sixth pause, scheduled by the fifth failed attempt. When it runs out, the retry
    // finds the new relay on the old port.
    loop.advance(chat.retryPauseMs());
    ASSERT_TRUE(loop.waitUntil([&] { return lines.size() == 3 && relay->open() == 1; }));
    EXPECT_EQ(lines[2], "重新连接到了聊天服务器。");
    // Still one: a reconnection gives a line but no second CONNECT_SUCCESS.
    EXPECT_EQ(connected, 1);
    chat.sendToServer("again");
    ASSERT_TRUE(loop.waitUntil([&] { return lines.size() == 4; }));
    EXPECT_EQ(lines[3], "again");
    EXPECT_EQ(relay->received(), "again");

    // A connection that held a while starts the pauses over; one closed at once does not.
    loop.advance(most);
    // The connection has now held for the longest pause, so the next retry begins again at the
    // first value.
    relay->closeAll();
    ASSERT_TRUE(loop.waitUntil([&] { return lines.size() == 5; }));
    EXPECT_EQ(lines[4], red);
    EXPECT_EQ(chat.retryPauseMs(), first);
    loop.advance(first);
    ASSERT_TRUE(loop.waitUntil([&] { return lines.size() == 6 && relay->open() == 1; }));
    // Closed right after it was made, so the pause goes on to twice the first. Starting over here
    // would let a relay that accepts and drops at once be called at the shortest pause without
    // end.
    relay->closeAll();
    ASSERT_TRUE(loop.waitUntil([&] { return lines.size() == 7; }));
    EXPECT_EQ(chat.retryPauseMs(), 2 * first);
}

TEST_F(Chat, EachArrivalIsOneLine) {
    testsupport::TcpTestRelay relay(false);
    connectTo(relay.port());
    ASSERT_TRUE(loop.waitUntil([&] { return connected == 1 && relay.open() == 1; }));
    // The model does not look for message borders: what one read brings is one line, even if two
    // messages were joined on the way.
    relay.sendToAll("<b>one</b><b>two</b>"); // two messages in one arrival
    ASSERT_TRUE(loop.waitUntil([&] { return lines.size() == 2; }));
    EXPECT_EQ(lines[1], "<b>one</b><b>two</b>");
}

TEST_F(Chat, AReceivedLinePastTheBoundIsCutBetweenCharactersAndOutsideTagsAndEntities) {
    // The bound counts bytes, not characters, and the three-byte ellipsis comes on top, so a shown
    // line may be up to MAX_LINE_BYTES + 3 long.
    const std::size_t max = ChatModel::MAX_LINE_BYTES;
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case {
        const char* what;
        std::string in, shown;
    };
    // Leaves two bytes before the bound. The three-byte character 中 does not fit, and a tag or
    // entity starting here would be split, so each cut falls back to the end of the a's.
    const std::string a(max - 2, 'a');
    // With three bytes left, "<b>" ends exactly at the bound and is kept. In the last row the &
    // stands at the very start with no semicolon after it; it is taken as text, so the cut stays
    // at the bound instead of going back to the beginning.
    const Case cases[] = {
        {"at the bound: whole", std::string(max, 'x'), std::string(max, 'x')},
        {"one byte more: cut", std::string(max + 1, 'x'), std::string(max, 'x') + ellipsis},
        {"inside a character", a + "中文", a + ellipsis},
        {"inside a tag", a + "<font color='#aabbcc'>x", a + ellipsis},
        {"after a whole tag", std::string(max - 3, 'a') + "<b>xyz",
         std::string(max - 3, 'a') + "<b>" + ellipsis},
        {"inside an entity", a + "&lt;x", a + ellipsis},
        {"a bare & far back is text", std::string("&").append(max + 10, 'y'),
         std::string("&").append(max - 1, 'y') + ellipsis},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatModel::shownLine(c.in), c.shown) << c.what;
}

TEST_F(Chat, AFloodWithoutLineEndsShowsBoundedLinesAndTheChatGoesOn) {
    testsupport::TcpTestRelay relay(false);
    connectTo(relay.port());
    ASSERT_TRUE(loop.waitUntil([&] { return connected == 1 && relay.open() == 1; }));
    std::string flood;
    // Adds whole messages until there is at least 1 MiB, with no line end anywhere in it.
    while (flood.size() < 1024 * 1024)
        flood += "<b>名字</b>很长很长的一行";
    relay.sendToAll(flood);
    ASSERT_TRUE(loop.waitUntil([&] { return lines.size() > 1; }));
    // Once the flood has been read, a line of its own arrives whole.
    bool after = false;
    // The short message may be joined to the rest of the flood in one read and so not be a line of
    // its own. It is sent again, up to 200 times, until one arrives alone.
    for (int i = 0; i < 200 && !after; ++i) {
        relay.sendToAll("<b>after</b>");
        // Taken after sending but before the loop runs; lines arrive only while the loop runs, so
        // none is missed.
        std::size_t had = lines.size();
        ASSERT_TRUE(loop.waitUntil([&] { return lines.size() > had; }));
        after = lines.back() == "<b>after</b>";
    }
    EXPECT_TRUE(after) << "the chat goes on after the flood";
    std::size_t cut = 0;
    // Starts at 1 to leave out the connection line.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), ChatModel::MAX_LINE_BYTES + 3) << "line " << i;
        // The length check keeps size() - 3 from wrapping below zero on a short line.
        if (lines[i].size() > 3 && lines[i].compare(lines[i].size() - 3, 3, "\xE2\x80\xA6") == 0)
            ++cut;
    }
    // The flood needs at least its size divided by the read chunk in reads. If the chunk were
    // 65536 bytes, that would be 16 cut lines.
    EXPECT_GE(cut, 1024u * 1024 / engine::TcpSocket::kReadChunk) << "each arrival was cut";
}

TEST_F(Chat, OverTlsAVerifiedRelayCarriesTheChatAndAnUntrustedOneIsTheRedLine) {
    testsupport::TestAuthority ca;
    // Process-wide, and the chat's TLS uses it too, so it is set before the first connection and
    // cleared at the end.
    engine::HttpClient::setAuthorityFile(ca.pem().string());
    testsupport::TlsTestRelay relay(ca.issue("127.0.0.1")); // open to the end: no close line
    {
        // The third argument asks for TLS directly. The second half leaves it out, so there the
        // setting decides.
        chat.setServer("127.0.0.1", relay.port(), true);
        chat.startConnecting();
        // Also ends on a line without a connection, so a failed handshake shows its text in the
        // next check instead of running into the time limit.
        ASSERT_TRUE(loop.waitUntil([&] { return connected == 1 || !lines.empty(); }, 10000));
        EXPECT_EQ(lines, (std::vector<std::string>{"成功连接到了聊天服务器。"}));
        chat.sendToServer("[ <b>小明</b> ]：你好");
        ASSERT_TRUE(loop.waitUntil([&] { return lines.size() == 2; }, 10000));
        EXPECT_EQ(lines[1], "[ <b>小明</b> ]：你好");
        EXPECT_EQ(relay.received(), "[ <b>小明</b> ]：你好");
    }
    // A relay whose certificate is for another name, through setting.xml's chatTls.
    testsupport::TlsTestRelay other(ca.issue("other.example"));
    mygame::ServerSettings::source = [] {
        return std::optional<std::string>("<setting><chatTls>true</chatTls></setting>");
    };
    // Drops the settings held so far so the new text is read; this has to happen before the second
    // model is given its server.
    mygame::ServerSettings::reset();
    ChatModel second;
    second.setEventDispatcher(bus);
    second.setServer("127.0.0.1", other.port());
    // Both models report on the same bus, so the first one's lines have to go or the wait below
    // would end at once.
    lines.clear();
    second.startConnecting();
    ASSERT_TRUE(loop.waitUntil([&] { return !lines.empty(); }, 10000));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"<font color='#ff0000'>聊天服务器连接失败。</font>"}));
    EXPECT_EQ(connected, 1);
    // No handshake was completed and no byte of chat reached the relay, so the failure came before
    // anything was sent.
    EXPECT_EQ(other.handshakes(), 0);
    EXPECT_EQ(other.received(), "");
    mygame::ServerSettings::source = nullptr;
    mygame::ServerSettings::reset();
    engine::HttpClient::setAuthorityFile("");
}

TEST(ChatSettings, ChatTlsIsTrueFalseOrAbsentAndNothingElse) {
    using mygame::ServerSettings;
    EXPECT_FALSE(ServerSettings::fromXml("<setting/>").chatTls);
    // Spaces around the word are allowed.
    EXPECT_TRUE(ServerSettings::fromXml("<setting><chatTls> true </chatTls></setting>").chatTls);
    EXPECT_FALSE(ServerSettings::fromXml("<setting><chatTls>false</chatTls></setting>").chatTls);
    // Any other word throws instead of counting as false, so a slip in the setting cannot quietly
    // turn TLS off.
    EXPECT_THROW(ServerSettings::fromXml("<setting><chatTls>yes</chatTls></setting>"),
                 std::runtime_error);
}

// The browser's chat address: what a page may connect to, and every other text refused in words
// that name the fault.
TEST(ChatSettings, ChatWsIsAWebSocketAddressOfHostAndPortAndAnythingElseIsRefusedInPlainWords) {
    using mygame::ServerSettings;
    // Reading the setting trims the spaces but keeps the address as text; webChat is what takes it
    // apart.
    EXPECT_EQ(ServerSettings::fromXml("<setting><chatWs> ws://h:8082/ </chatWs></setting>").chatWs,
              "ws://h:8082/");
    EXPECT_EQ(ServerSettings::fromXml("<setting/>").chatWs, "");
    struct Good {
        const char* url;
        const char* host;
        int port;
        bool secure;
    };
    // The scheme may be in capitals and decides secure. Without a port, ws gives 80 and wss 443;
    // the closing slash is optional, and an IPv6 host loses its brackets.
    for (const Good& g : std::initializer_list<Good>{
             {"ws://127.0.0.1:8082/", "127.0.0.1", 8082, false},
             {"ws://127.0.0.1:8082", "127.0.0.1", 8082, false},
             {"WSS://play.example.org:8444/", "play.example.org", 8444, true},
             {"wss://play.example.org", "play.example.org", 443, true},
             {"ws://chat-1.example.org/", "chat-1.example.org", 80, false},
             {"ws://[::1]:8082/", "::1", 8082, false},
         }) {
        SCOPED_TRACE(g.url);
        auto w = ServerSettings::webChat(g.url);
        EXPECT_EQ(w.host, g.host);
        EXPECT_EQ(w.port, g.port);
        EXPECT_EQ(w.secure, g.secure);
    }
    // Holds a piece of the expected message, so the rest of the wording may change without
    // breaking the test.
    struct Bad {
        const char* url;
        const char* says;
    };
    // A port must be digits throughout and within 1 to 65535, so 80a and 0 are refused, and
    // 99999999999, which does not fit an int, gets the same message as 65536.
    for (const Bad& b : std::initializer_list<Bad>{
             {"", "names no chatWs"},
             {"http://127.0.0.1:8082/", "must begin with ws:// or wss://"},
             {"127.0.0.1:8082", "must begin with ws:// or wss://"},
             {"ws://:8082/", "must name a host"},
             {"ws:///", "must name a host"},
             {"ws://evil host:8082/", "must name a host"},
             {"ws://user:pw@127.0.0.1:8082/", "names a user"},
             {"ws://127.0.0.1:8082/chat", "must end after its port"},
             {"ws://127.0.0.1:8082/?a=1", "must end after its port"},
             {"ws://127.0.0.1:8082#x", "must end after its port"},
             {"ws://127.0.0.1:/", "but no port"},
             {"ws://127.0.0.1:0/", "from 1 to 65535"},
             {"ws://127.0.0.1:65536/", "from 1 to 65535"},
             {"ws://127.0.0.1:99999999999/", "from 1 to 65535"},
             {"ws://127.0.0.1:80a/", "from 1 to 65535"},
             {"ws://[::1/", "without its closing"},
             {"ws://[::1]x/", "no port"},
             {"ws://[host]:80/", "no IPv6 address"},
         }) {
        SCOPED_TRACE(b.url);
        try {
            ServerSettings::webChat(b.url);
            // Reached only if the address was accepted. An exception of a type other than
            // runtime_error is not caught here and fails the test as well.
            ADD_FAILURE() << "taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
        }
    }
}
