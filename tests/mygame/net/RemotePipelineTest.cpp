// A remote call from the game side through the module channel, the network module and the call
// centre to a real HTTP server, and back.
#include "common/system/SysSetting.h"
#include "engine/app/Context.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Sprite.h"
#include "engine/util/Md5.h"
#include "mygame/net/IRemote.h"
#include "mygame/net/RemoteList.h"
#include "mygame/net/RemoteModel.h"
#include "mynet/NetModule.h"
#include "mynet/controller/HttpRemoteCenter.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

using namespace engine;
using nlohmann::json;
using testsupport::HttpTestRequest;
using testsupport::HttpTestResponse;

namespace {

// The network module and the game's context are siblings that share the shell's injector as their
// parent. Tests call the game's IRemote, so a request passes through both before it reaches the
// socket.
struct Pipeline : ::testing::Test {
    // Sockets work in real time while this clock moves by advance(), so a test can cross a 15
    // second limit at an exact millisecond without waiting for it.
    Loop loop{Loop::Time::Virtual};
    testsupport::HttpTestServer server;
    std::shared_ptr<Sprite> layer = make<Sprite>();
    std::shared_ptr<app::Context> shell;
    std::shared_ptr<mynet::NetModule> net;
    std::shared_ptr<app::Context> game;
    std::shared_ptr<mygame::IRemote> remote;
    std::string base;

    void SetUp() override {
        base = server.url("/index.php?/");
        // The settings begin with a UTF-8 byte order mark, so the address is found only if the
        // reader copes with those three bytes ahead of the XML declaration.
        std::string xml =
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><setting><serverHeader>" + base +
            "</serverHeader><serverFooter></serverFooter></setting>";
        mygame::ServerSettings::reset();
        // The source is static and may be called after SetUp has returned, so the lambda holds its
        // own copy of the text. TearDown clears it again so that the next test does not inherit
        // this server's address.
        mygame::ServerSettings::source = [xml] { return std::optional<std::string>(xml); };
        shell = app::Context::create<app::Context>(layer);
        net = make<mynet::NetModule>();
        net->setAppLayer(layer);
        layer->addChild(net);
        net->setParentInjector(shell->injector());
        game = app::Context::create<app::Context>(layer, shell->injector());
        game->injector()->mapClass<mygame::IRemote, mygame::RemoteModel>();
        remote = game->injector()->get<mygame::IRemote>();
    }
    void TearDown() override {
        net->dispose();
        // The call centre is a singleton: calls left waiting or in flight by one test would
        // otherwise hold up the line in the next.
        mynet::HttpRemoteCenter::getInstance()->destory();
        mygame::ServerSettings::source = nullptr;
        mygame::ServerSettings::reset();
    }
    // The request target as the server sees it, without host and port; base + path is the full
    // address of the same call, as used in traces and error texts.
    std::string target(const std::string& path) { return "/index.php?/" + path; }
};

} // namespace

TEST_F(Pipeline, ACallReachesTheServerAndItsDecodedReplyComesBackWithTheSessionCookie) {
    server.route("POST", target("user/login"), [](const HttpTestRequest&) {
        auto r = HttpTestResponse::text(R"({"s":1,"name":"\u5c0f\u660e"})");
        r.headers.push_back({"Set-Cookie", "PHPSESSID=abc123; Path=/; HttpOnly"});
        return r;
    });
    server.route("POST", target("map/get"), HttpTestResponse::text(R"({"userList":[],"map":{}})"));
    fixtures::TraceCapture log;
    // Kept as a shared pointer because the model writes randomSeed into this very object, which is
    // compared with the body that arrived further down.
    auto request = std::make_shared<json>(json{{"name", "小明"}, {"password", md5Hex("secret")}});
    std::optional<json> reply;
    remote->send(mygame::RemoteList::login, request, [&](const json& r) { reply = r; });
    ASSERT_TRUE(loop.waitUntil([&] { return reply.has_value(); }));
    EXPECT_EQ((*reply)["s"], 1);
    EXPECT_EQ((*reply)["name"], "小明");

    auto sent = server.requests(target("user/login")).at(0);
    EXPECT_EQ(sent.header("content-type"), "text/xml");
    json body = json::parse(sent.body);
    EXPECT_EQ(body["name"], "小明");
    EXPECT_EQ(body["password"], "5eb65d433a752f20d1da4eb86c784c8a"); // MD5 of "secret"
    ASSERT_TRUE(body["randomSeed"].is_number());
    double seed = body["randomSeed"];
    EXPECT_GE(seed, 0.0);
    EXPECT_LT(seed, 1.0);
    EXPECT_EQ((*request)["randomSeed"], body["randomSeed"]); // the model's own object holds it

    EXPECT_TRUE(log.contains("\n>>>>>" + base + "user/login\n"));
    // The trace names the call's address but must not carry the password, not even as its hash.
    EXPECT_FALSE(log.contains(md5Hex("secret")));
    EXPECT_TRUE(log.contains("<<<<<"));

    // Without emptying the reply, the wait below would end at once on the log-in's answer, before
    // the second call had come back.
    reply.reset();
    remote->send(mygame::RemoteList::getMapInfo, json::object(), [&](const json& r) { reply = r; });
    ASSERT_TRUE(loop.waitUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(server.requests(target("map/get")).at(0).cookie("PHPSESSID"), "abc123");
    EXPECT_TRUE(json::parse(server.requests(target("map/get")).at(0).body).contains("randomSeed"));
}

// "busy" holds the line while A, B and C queue up behind it. Once it is answered the newest
// waiting call goes first, which gives C, B, A.
TEST_F(Pipeline, WaitingCallsStartLastInFirstOutOneAtATime) {
    server.route("POST", target("busy"), HttpTestResponse::held(R"({"s":1})"));
    // The one route serves call/A, call/B and call/C by their common beginning, and the counts and
    // request lists below use the same prefix.
    server.route("POST", target("call/"), [](const HttpTestRequest& r) {
        return HttpTestResponse::text(R"({"s":1,"path":")" + r.target + "\"}");
    });
    std::vector<std::string> completed;
    // The name is copied into the callback because the loop variable it comes from is gone when
    // the reply arrives; the list is shared by reference.
    auto keep = [&](const std::string& name) {
        return [&completed, name](const json&) { completed.push_back(name); };
    };
    remote->send("busy", json::object(), keep("busy"));
    // The first call must have reached the server before the others are sent, so that it is surely
    // the one in flight and the three are surely the ones waiting.
    ASSERT_TRUE(loop.waitUntil([&] { return server.count(target("busy")) == 1; }));
    for (std::string name : {"A", "B", "C"})
        remote->send("call/" + name, json::object(), keep(name));
    EXPECT_EQ(mynet::HttpRemoteCenter::getInstance()->waiting(), 3u);
    EXPECT_EQ(server.count(target("call/")), 0); // nothing else in flight
    server.release();
    ASSERT_TRUE(loop.waitUntil([&] { return completed.size() == 4; }));
    EXPECT_EQ(completed, (std::vector<std::string>{"busy", "C", "B", "A"}));
    std::vector<std::string> order;
    for (auto& r : server.requests(target("call/")))
        order.push_back(r.target.substr(r.target.size() - 1));
    EXPECT_EQ(order, (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(Pipeline, ACallWithoutAnswerTimesOutAfter15sTellsTheModelAndTheLineMovesOn) {
    server.route("POST", target("slow"), HttpTestResponse::held(R"({"s":1})"));
    server.route("POST", target("next"), HttpTestResponse::text(R"({"s":2})"));
    fixtures::TraceCapture log;
    bool slowCompleted = false;
    std::string slowError;
    std::optional<json> nextReply;
    remote->send(
        "slow", json::object(), [&](const json&) { slowCompleted = true; },
        [&](const std::string& e) { slowError = e; });
    // Waiting on real traffic leaves the virtual clock still, so none of the 15000 ms has been
    // used up when advance() starts counting.
    ASSERT_TRUE(loop.waitUntil([&] { return server.count(target("slow")) == 1; }));
    remote->send("next", json::object(), [&](const json& r) { nextReply = r; });
    // One millisecond short of the limit nothing has failed and the second call is still held
    // back; the next millisecond brings the error.
    loop.advance(14999);
    EXPECT_TRUE(slowError.empty());
    EXPECT_EQ(server.count(target("next")), 0);
    loop.advance(1);
    EXPECT_EQ(slowError, "请求超时！url:" + base + "slow");
    EXPECT_TRUE(log.contains("远程通讯出错或者超时！\n"));
    EXPECT_TRUE(log.contains("请求超时！url:" + base + "slow"));
    server.release(); // the late reply of the abandoned call
    ASSERT_TRUE(loop.waitUntil([&] { return nextReply.has_value(); }));
    EXPECT_EQ((*nextReply)["s"], 2);
    loop.advance(20000); // the time-out of the finished call cannot fire again
    EXPECT_FALSE(slowCompleted);
}

// The body of a 500 reply is not handed to the completion callback. The failure also frees the
// line, hence the check that the centre is no longer busy.
TEST_F(Pipeline, AnHttpErrorStatusIsAFailureThatNamesTheStatus) {
    server.route("POST", target("broken"), HttpTestResponse::text("oops", 500));
    std::string error;
    bool completed = false;
    remote->send(
        "broken", json::object(), [&](const json&) { completed = true; },
        [&](const std::string& e) { error = e; });
    ASSERT_TRUE(loop.waitUntil([&] { return !error.empty(); }));
    EXPECT_EQ(error, "HTTP 500 for " + base + "broken");
    EXPECT_FALSE(completed);
    EXPECT_FALSE(mynet::HttpRemoteCenter::getInstance()->busy());
}

TEST_F(Pipeline, AReplyTooDeepOrTooLargeToHoldIsAFailureAndTheLineMovesOn) {
    std::string deep = R"({"s":1,"d":)" + std::string(80000, '[') + std::string(80000, ']') + "}";
    // The padding alone is exactly the limit; the 16 bytes of JSON around it make the body 4194320
    // bytes, just over 4194304.
    std::string large =
        R"({"s":1,"pad":")" + std::string(common::SysSetting::remoteMaxReplyBytes, 'x') + "\"}";
    struct Case {
        std::string path, body, error;
        bool sendLength;
    } cases[] = {
        {"deep", deep, "reply nested deeper than 64 levels for " + base + "deep", true},
        {"large", large, "reply larger than 4194304 bytes for " + base + "large", true},
        // Without a length the limit holds all the same, on the bytes that came.
        {"stream", large, "reply larger than 4194304 bytes for " + base + "stream", false},
    };
    EXPECT_EQ(common::SysSetting::remoteMaxReplyBytes, 4u << 20); // far above any real reply
    server.route("POST", target("next"), HttpTestResponse::text(R"({"s":2})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto answer = HttpTestResponse::text(c.body);
        answer.sendLength = c.sendLength;
        server.route("POST", target(c.path), answer);
        // A fresh capture for each case, so that a trace left by the previous one cannot satisfy
        // the checks.
        fixtures::TraceCapture log;
        bool completed = false;
        std::string error;
        std::optional<json> next;
        remote->send(
            c.path, json::object(), [&](const json&) { completed = true; },
            [&](const std::string& e) { error = e; });
        remote->send("next", json::object(), [&](const json& r) { next = r; });
        // Calls run one at a time, so once "next" has its reply the refused call ahead of it has
        // already ended and its error can be checked without a wait of its own.
        ASSERT_TRUE(loop.waitUntil([&] { return next.has_value(); }));
        EXPECT_FALSE(completed);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(log.contains("远程通讯出错或者超时！\n"));
        EXPECT_TRUE(log.contains(c.error));
        EXPECT_EQ((*next)["s"], 2);
    }
}

// Uses HttpRemote directly, without the call centre. Its own limit is 20 seconds, against the 15
// seconds that calls sent through the model get.
TEST(HttpRemote, WaitsTwentySecondsByDefault) {
    Loop loop(Loop::Time::Virtual);
    testsupport::HttpTestServer server;
    server.route("POST", "/never", HttpTestResponse::never());
    std::string error;
    auto r = std::make_shared<common::HttpRemote>(
        server.url("/never"), "x", [](const std::string&) {},
        [&](const std::string& e) { error = e; });
    r->start();
    EXPECT_EQ(r->contentType(), "text/xml");
    ASSERT_TRUE(loop.waitUntil([&] { return server.count("/never") == 1; }));
    loop.advance(19999);
    EXPECT_TRUE(error.empty());
    loop.advance(1);
    EXPECT_EQ(error, "请求超时！url:" + server.url("/never"));
}
