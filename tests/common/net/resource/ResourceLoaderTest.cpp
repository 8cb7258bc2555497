/*
 * Runs the resource loader against a local HTTP server that counts the requests for each route, so
 * retries, giving up and byte totals can be checked from both ends. Each test points the Fetcher's
 * base at its server before loading, then turns the loop until a callback has set a flag. Byte
 * totals begin as the sizes estimated in the records and are replaced by the real ones as files
 * arrive. Finished records are filed in RM, where the tests read them back.
 */
#include "common/net/resource/ResourceLoader.h"
#include "common/center/LoaderCenter.h"
#include "common/manager/resource/ConfigManager.h"
#include "common/manager/resource/RM.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/loader/Fetcher.h"
#include "tests/support/Fixtures.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace common;
using testsupport::HttpTestResponse;
using testsupport::HttpTestServer;

namespace {

// A size of -1 stands for a record whose size is not known in advance.
std::shared_ptr<ResourceVo> res(std::string id, std::string src, std::string type, int size = -1) {
    auto r = std::make_shared<ResourceVo>();
    r->id = std::move(id);
    r->src = std::move(src);
    r->type = std::move(type);
    r->size = size;
    return r;
}

// Fails the first `failures` requests of a route with 404, then answers with the body.
HttpTestServer::Handler failing(int failures, std::string body) {
    // The counter is shared and atomic because the handler may be copied and called from the
    // server's side; all copies must count together. The value before the increment is compared,
    // so with 3 failures the requests seen as 0, 1 and 2 get the 404 and the fourth gets the body.
    auto seen = std::make_shared<std::atomic<int>>(0);
    return [=](const testsupport::HttpTestRequest&) {
        if ((*seen)++ < failures)
            return HttpTestResponse::text("gone", 404);
        return HttpTestResponse::text(body);
    };
}

} // namespace

TEST(ResourceLoader, RetriesWithTracesThenFiles) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    HttpTestServer server;
    server.route("GET", "/flaky.xml",
                 failing(3, "<setting><serverHeader>h</serverHeader></setting>"));
    engine::Fetcher::setBase(server.url("/"));
    fixtures::TraceCapture log;
    bool done = false;
    auto loader = LoaderCenter::getInstance()->load({res("setting", "flaky.xml", "xml")},
                                                    [&] { done = true; });
    ASSERT_TRUE(loop.waitUntil([&] { return done; }));
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(log.contains("资源flaky.xml加载失败！重试: " + std::to_string(i)));
    EXPECT_FALSE(log.contains("重试: 4"));
    EXPECT_EQ(RM::XML()->getXML("setting")->child("setting").child_value("serverHeader"),
              std::string("h"));
    // One first attempt and three retries, the last of which succeeds. One more failure would have
    // made the loader give up.
    EXPECT_EQ(server.count("/flaky.xml"), 4);
}

TEST(ResourceLoader, GivesUpAfterTheRetriesWithoutCompleting) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    HttpTestServer server;
    // Far more failures than there are retries, so this route never answers with its body.
    server.route("GET", "/dead.csv", failing(100, ""));
    server.route("GET", "/next.csv", HttpTestResponse::text("a\r"));
    engine::Fetcher::setBase(server.url("/"));
    fixtures::TraceCapture log;
    std::string gaveUp;
    bool done = false, errorCalled = false;
    auto dead = res("dead", "dead.csv", "csv", 500);
    auto loader = LoaderCenter::getInstance()->load(
        {dead, res("next", "next.csv", "csv", 100)}, [&] { done = true; }, nullptr,
        [&](engine::IOErrorEvent&) { errorCalled = true; },
        [&](const std::string& m) { gaveUp = m; });
    ASSERT_TRUE(loop.waitUntil([&] { return !gaveUp.empty(); }));
    EXPECT_EQ(gaveUp, "资源dead.csv加载失败!");
    EXPECT_TRUE(dead->failed());
    // The total was 500 + 100 = 600 before the first record failed for good.
    EXPECT_EQ(loader->allBytesTotal(), 100u); // the given-up record is left out
    // The condition is never true, so this just keeps the loop turning for a while, giving a late
    // callback or a request for the next file the chance to show up.
    loop.waitUntil([] { return false; }, 50);
    EXPECT_FALSE(done);
    // Giving up is reported through the message callback; the IO error callback stays silent.
    EXPECT_FALSE(errorCalled);
    EXPECT_EQ(server.count("/dead.csv"), 4);
    // Records are fetched one after the other, and the list stops at the one that failed.
    EXPECT_EQ(server.count("/next.csv"), 0);
    EXPECT_TRUE(log.contains("资源dead.csv加载失败!")); // the raised error, logged by the loop
}

TEST(ResourceLoader, ByteTotalsAndPercent) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    HttpTestServer server;
    server.route("GET", "/a.mp3", HttpTestResponse::text(std::string(1000, 'a')));
    server.route("GET", "/b.mp3", HttpTestResponse::text(std::string(3000, 'b')));
    engine::Fetcher::setBase(server.url("/"));
    ResourceList list = {res("sa", "a.mp3", "mp3", 3000), res("sb", "b.mp3", "mp3", 7000)};
    bool done = false;
    auto loader = std::make_shared<ResourceLoader>();
    loader->load(list, [&] { done = true; });
    // 3000 + 7000, the estimates, known as soon as load returns and before any byte has arrived.
    EXPECT_EQ(loader->allBytesTotal(), 10000u);
    ASSERT_TRUE(loop.waitUntil([&] { return done; }));
    EXPECT_EQ(loader->allBytesTotal(), 4000u); // the real sizes replaced the estimates
    EXPECT_EQ(loader->allBytesLoaded(), 4000u);
    // The real sizes are 1000 and 3000. Measured against the first estimate of 10000 the finished
    // list would stand at 0.4.
    EXPECT_DOUBLE_EQ(loader->loadedPercent(), 1.0);
    EXPECT_EQ(RM::SND()->getSound("sb")->bytes.size(), 3000u);

    // A list already loaded completes inside load; so does an empty one.
    auto again = std::make_shared<ResourceLoader>();
    bool againDone = false;
    again->load(list, [&] { againDone = true; });
    // The loop has not turned since load, so the callback ran inside the call. Code that uses load
    // must be ready for completion before it returns.
    EXPECT_TRUE(againDone);
    EXPECT_EQ(again->allBytesLoaded(), 4000u);
    auto empty = std::make_shared<ResourceLoader>();
    bool emptyDone = false;
    empty->load({}, [&] { emptyDone = true; });
    EXPECT_TRUE(emptyDone);
}

TEST(ResourceLoader, LoginGroupTotalsAndStartUpUnknownSizes) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    pugi::xml_document doc;
    std::string text = fixtures::read(std::filesystem::path(std::getenv("VARNOK_SOURCE_DIR")) /
                                      "assets" / "config.xml");
    doc.load_buffer(text.data(), text.size());
    ConfigManager::getInstance()->destory(); // a fresh list
    ConfigManager::getInstance()->setup(doc);
    HttpTestServer server; // answers 404 to everything: the first request is what matters here
    engine::Fetcher::setBase(server.url("/"));
    auto login = std::make_shared<ResourceLoader>();
    login->load(ConfigManager::getInstance()->getResourceTeam("login"));
    // The sum of the sizes given in the configuration for this group, available before any answer
    // from the server.
    EXPECT_EQ(login->allBytesTotal(), 1632000u);
    // Ends the pending request, so its failures and retries do not run on beside the second
    // loader.
    login->stopLoad();
    auto start = std::make_shared<ResourceLoader>();
    start->load(ConfigManager::getInstance()->getResourceWhenStart());
    // The unknown sizes add up to -6, which as an unsigned 32-bit number is 4294967290. Divided by
    // that, the progress stays practically at 0 until real sizes come in.
    EXPECT_EQ(start->allBytesTotal(), static_cast<std::uint32_t>(-6));
    EXPECT_LT(start->loadedPercent(), 1e-6);
    start->stopLoad();
}
