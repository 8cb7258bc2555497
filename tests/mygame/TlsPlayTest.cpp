// The game over TLS: the models play and chat against the real varnok-server serving HTTPS and
// its relay over TLS with a certificate of a throw-away authority (made by the openssl command
// line), which the client trusts as its private authority, and through HAProxy ending TLS in
// front of it (the shipped server/deploy/haproxy.cfg); and every server whose certificate must
// not be trusted, or that speaks clear text on the TLS port, or never finishes the handshake, is
// the login's network failure, with nothing of the login (the password's digest, a cookie)
// reaching it.
#include "engine/app/Context.h"
#include "engine/core/Loop.h"
#include "engine/display/Sprite.h"
#include "engine/net/HttpClient.h"
#include "haproxy_front.h"
#include "mygame/GameModule.h"
#include "mygame/GameModuleContext.h"
#include "mygame/model/chat/ChatModel.h"
#include "mygame/model/chat/event/ChatDataEvent.h"
#include "mygame/model/chat/event/ControllPanelEvent.h"
#include "mygame/model/user/event/UserDataEvent.h"
#include "mynet/NetModule.h"
#include "mynet/controller/HttpRemoteCenter.h"
#include "server_fixture.h"
#include "tests/mygame/GameParts.h"
#include "tests/support/TcpTestRelay.h"
#include "tests/support/TestAuthority.h"
#include "tests/support/TlsTestServer.h"

using namespace gametest;
using mygame::UserDataEvent;
using testsupport::TestAuthority;
using testsupport::TlsTestServer;

namespace {

// MD5 of "secret", as the login sends it.
constexpr const char* kSecretDigest = "5ebe2294ecd0e0f08eab7690d2a6ee69";

struct TlsPlay : ::testing::Test {
    static inline std::unique_ptr<TestAuthority> ca;
    static void SetUpTestSuite() { ca = std::make_unique<TestAuthority>(); }
    static void TearDownTestSuite() { ca.reset(); }

    paneltest::Services services; // a stage, the message panels' skin, the pop-up centre
    engine::Loop& loop = services.h.loop();
    std::shared_ptr<engine::Sprite> layer = engine::make<engine::Sprite>();
    std::shared_ptr<engine::app::Context> shell;
    std::shared_ptr<mynet::NetModule> net;
    std::shared_ptr<mygame::GameModule> game;
    ShownPanels panels;
    std::shared_ptr<mygame::UserModel> users;
    std::shared_ptr<mygame::MapModel> maps;
    std::vector<std::string> events;
    engine::EventDispatcher::Listener record{
        [this](engine::Event& e) { events.push_back(e.type()); }};

    void useServer(const std::string& base) {
        std::string xml = "<setting><serverHeader>" + base +
                          "/index.php?/</serverHeader><serverFooter></serverFooter></setting>";
        mygame::ServerSettings::reset();
        mygame::ServerSettings::source = [xml] { return std::optional<std::string>(xml); };
    }
    void SetUp() override {
        loadTables();
        resetGameState();
        engine::HttpClient::setAuthorityFile(ca->pem().string());
        shell = engine::app::Context::create<engine::app::Context>(layer);
        net = engine::make<mynet::NetModule>();
        net->setAppLayer(layer);
        layer->addChild(net);
        net->setParentInjector(shell->injector());
        game = engine::make<mygame::GameModule>();
        game->setAppLayer(layer);
        layer->addChild(game);
        game->setParentInjector(shell->injector());
        auto& in = *game->context()->injector();
        users = in.get<mygame::UserModel>();
        maps = in.get<mygame::MapModel>();
        auto bus = game->context()->eventDispatcher();
        for (const char* t : {UserDataEvent::LOGIN_COMPLETE, UserDataEvent::LOGIN_FAIL,
                              UserDataEvent::REGISTER_COMPLETE})
            bus->addEventListener(t, record);
    }
    void TearDown() override {
        game->dispose();
        net->dispose();
        mynet::HttpRemoteCenter::getInstance()->destory();
        mygame::ServerSettings::source = nullptr;
        mygame::ServerSettings::reset();
        engine::HttpClient::setAuthorityFile("");
        resetGameState();
    }
    void settle() {
        ASSERT_TRUE(
            loop.waitUntil([] { return !mynet::HttpRemoteCenter::getInstance()->busy(); }, 10000));
    }
    // The login ended in the network failure: the panel, "loginFail", nobody logged in.
    void expectNetworkFailure() {
        ASSERT_TRUE(
            loop.waitUntil([&] { return panels.openWaiting() == 0 && panels.count() > 0; }));
        EXPECT_EQ(panels.last(), "提示/网络连接失败，请稍后再试。");
        EXPECT_EQ(events, std::vector<std::string>{"loginFail"});
        EXPECT_FALSE(users->me());
        EXPECT_TRUE(engine::HttpClient::shared().cookies().empty());
    }
};

// The game's chat model on a bus of its own: the lines it shows.
struct ChatLines {
    std::shared_ptr<engine::EventDispatcher> bus = std::make_shared<engine::EventDispatcher>();
    mygame::ChatModel chat;
    std::vector<std::string> lines;
    ChatLines() {
        chat.setEventDispatcher(bus);
        bus->addEventListener(mygame::ControllPanelEvent::SEND_MSG,
                              engine::Callback<engine::Event&>([this](engine::Event& e) {
                                  lines.push_back(e.as<mygame::ControllPanelEvent>()->msg());
                              }));
    }
    // Connects over TLS and says `line`; true once it came back through the relay (as `echo`,
    // when the relay's filter changes it).
    bool chatOverTls(engine::Loop& loop, int port, const std::string& line, std::string echo = "") {
        chat.setServer("127.0.0.1", port, true);
        chat.startConnecting();
        if (!loop.waitUntil([&] { return !lines.empty(); }, 10000) ||
            lines[0] != "成功连接到了聊天服务器。")
            return false;
        chat.sendToServer(line);
        return loop.waitUntil([&] { return lines.size() >= 2; }, 10000) &&
               lines[1] == (echo.empty() ? line : echo);
    }
};

} // namespace

TEST_F(TlsPlay, RegisterLogInAndPlayAgainstTheServerOverTlsWithASecureCookie) {
    testsupport::TestCertificate cert = ca->issue("127.0.0.1");
    servertest::TestServer srv({}, false, [&](server::ServerConfig& c) {
        c.http.tls = {cert.cert, cert.key};
    });
    useServer("https://127.0.0.1:" + std::to_string(srv.port()));
    users->regist("hero", "secret", srv.prefix() + "players/hero01.png", "I am hero");
    settle();
    users->login("hero", "secret");
    settle();
    ASSERT_TRUE(users->me()) << panels.last();
    EXPECT_EQ(users->me()->name, "hero");
    maps->getDataFromServer();
    settle();
    ASSERT_TRUE(maps->curMap());
    EXPECT_EQ(maps->curMap()->site(), "0,0");
    int point = users->me()->point;
    users->addPoint({1, 1, 0, 0, 0});
    settle();
    EXPECT_EQ(users->me()->point, point - 1);
    EXPECT_EQ(panels.count(), 0u) << panels.last();
    EXPECT_EQ(events, (std::vector<std::string>{"registerComplete", "loginComplete"}));
    // The session cookie is Secure (the jar's fourth field) and HttpOnly.
    auto jar = engine::HttpClient::shared().cookies();
    ASSERT_EQ(jar.size(), 1u);
    EXPECT_EQ(jar[0].rfind("#HttpOnly_127.0.0.1\tFALSE\t/\tTRUE\t", 0), 0u) << jar[0];
    // The same world in clear text sets no Secure cookie: it would never come back.
    servertest::TestServer clear;
    servertest::Client plain(clear.port());
    plain.signUp("lin", clear.prefix());
    EXPECT_EQ(plain.setCookieHeader.find("Secure"), std::string::npos) << plain.setCookieHeader;
}

TEST_F(TlsPlay, EveryServerThatMustNotBeTrustedIsTheLoginsNetworkFailureAndGetsNothing) {
    struct Case {
        const char* what;
        std::optional<testsupport::TestCertificate> cert; // none: clear text on the TLS port
        std::string authority;                            // "": the system's store
    };
    const Case cases[] = {
        {"a certificate for another name", ca->issue("other.example"), ca->pem()},
        {"an expired certificate", ca->issue("127.0.0.1", -1), ca->pem()},
        {"a self-signed certificate", ca->selfSigned("127.0.0.1"), ca->pem()},
        {"the private authority's certificate without --ca", ca->issue("127.0.0.1"), ""},
        {"a clear-text server on the TLS port", std::nullopt, ca->pem()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::HttpClient::setAuthorityFile(c.authority);
        common::PopCenter::getInstance()->closeAll(true);
        events.clear();
        TlsTestServer server(c.cert, R"({"s":1})");
        useServer("https://127.0.0.1:" + std::to_string(server.port()));
        users->login("hero", "secret");
        expectNetworkFailure();
        EXPECT_TRUE(server.requests().empty()) << server.seenText();
    }
}

TEST_F(TlsPlay, AHandshakeThatNeverFinishesTimesOutAsAnyStalledCall) {
    testsupport::TcpTestRelay silent(false); // accepts, reads, never says a word
    useServer("https://127.0.0.1:" + std::to_string(silent.port()));
    users->login("hero", "secret");
    ASSERT_TRUE(loop.waitUntil([&] { return !silent.received().empty(); }, 10000));
    loop.advance(mynet::HttpRemoteCenter::OVER_TIME);
    expectNetworkFailure();
    EXPECT_EQ(silent.received().find(kSecretDigest), std::string::npos);
    EXPECT_EQ(silent.received().find("user/login"), std::string::npos);
    EXPECT_EQ(silent.received().rfind("\x16\x03", 0), 0u); // a TLS handshake record, nothing else
}

TEST_F(TlsPlay, TheChatGoesOverTlsToTheServersOwnRelayWhoseNameIsVerified) {
    testsupport::TestCertificate cert = ca->issue("127.0.0.1");
    servertest::TestServer srv({}, true, [&](server::ServerConfig& c) {
        c.chat.tls = {cert.cert, cert.key};
    });
    ChatLines me, other;
    ASSERT_TRUE(me.chatOverTls(loop, srv.server().chatPort(), "[ <b>小明</b> ]：你好"))
        << ::testing::PrintToString(me.lines);
    ASSERT_TRUE(other.chatOverTls(loop, srv.server().chatPort(), "<b>林</b><img src='x'>",
                                  "<b>林</b>&lt;img src='x'>")) // the relay's filter over TLS too
        << ::testing::PrintToString(other.lines);
    ASSERT_TRUE(loop.waitUntil([&] { return me.lines.size() == 3; }, 10000))
        << ::testing::PrintToString(me.lines);
    EXPECT_EQ(me.lines[2], "<b>林</b>&lt;img src='x'>");

    // The same relay under a certificate for another name is the chat's red line.
    testsupport::TestCertificate foreign = ca->issue("other.example");
    servertest::TestServer wrong({}, true, [&](server::ServerConfig& c) {
        c.chat.tls = {foreign.cert, foreign.key};
    });
    ChatLines third;
    third.chat.setServer("127.0.0.1", wrong.server().chatPort(), true);
    third.chat.startConnecting();
    ASSERT_TRUE(loop.waitUntil([&] { return !third.lines.empty(); }, 10000));
    EXPECT_EQ(third.lines,
              (std::vector<std::string>{"<font color='#ff0000'>聊天服务器连接失败。</font>"}));
    EXPECT_TRUE(wrong.server().chat().waitFor(
        [](const server::ChatStats& s) { return s.badStarts == 1; }, 10000));
}

TEST_F(TlsPlay, RegisterLogInPlayAndChatOverTlsThroughHaproxyWithASecureCookie) {
    if (!servertest::HaproxyFront::available())
        GTEST_SKIP() << "no haproxy (scripts/deps.sh installs it)";
    servertest::TempDir dir;
    servertest::TestServer srv(
        {}, true, [](server::ServerConfig& c) { c.chat.trustedProxies = {"127.0.0.1"}; });
    servertest::HaproxyFront lb(dir.path, ca->issue("127.0.0.1"), srv.port(),
                                srv.server().chatPort());
    useServer("https://127.0.0.1:" + std::to_string(lb.httpsPort()));
    users->regist("hero", "secret", srv.prefix() + "players/hero01.png", "I am hero");
    settle();
    users->login("hero", "secret");
    settle();
    ASSERT_TRUE(users->me()) << panels.last();
    maps->getDataFromServer();
    settle();
    ASSERT_TRUE(maps->curMap());
    int point = users->me()->point;
    users->addPoint({1, 1, 0, 0, 0});
    settle();
    EXPECT_EQ(users->me()->point, point - 1);
    EXPECT_EQ(panels.count(), 0u) << panels.last();
    EXPECT_EQ(events, (std::vector<std::string>{"registerComplete", "loginComplete"}));
    auto jar = engine::HttpClient::shared().cookies();
    ASSERT_EQ(jar.size(), 1u);
    EXPECT_EQ(jar[0].rfind("#HttpOnly_127.0.0.1\tFALSE\t/\tTRUE\t", 0), 0u) << jar[0];

    ChatLines me;
    EXPECT_TRUE(me.chatOverTls(loop, lb.chatTlsPort(), "[ <b>hero</b> ]：你好"))
        << ::testing::PrintToString(me.lines);
}
