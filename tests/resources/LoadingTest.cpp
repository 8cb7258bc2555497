/*
 * Checks resource loading from the resolving of addresses up to the managers that hand out
 * finished resources. Most tests create a loop on virtual time, aim the Fetcher's base at a local
 * HTTP server or folder, start a load and turn the loop until a callback has set a flag. The base
 * and the RM managers are shared by the whole process, so a test that loads relative paths sets
 * the base first, and ids that several tests had in common could collide.
 */
#include "Fixtures.h"
#include "common/center/LoaderCenter.h"
#include "common/manager/data/DM.h"
#include "common/manager/resource/RM.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Bitmap.h"
#include "engine/loader/Fetcher.h"
#include "mkit/display/BitFactory.h"
#include "mkit/net/MoDisplayLoader.h"
#include "mkit/net/MoStringLoader.h"
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace common;
using testsupport::HttpTestResponse;
using testsupport::HttpTestServer;

namespace {

// The size is an estimate in bytes that the totals use until the real size is known; by default it
// is -1.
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
    // The handler may be copied and its captures are const, so the count lives behind a shared
    // pointer that all copies use. Being atomic, it also stands being called from another thread.
    auto seen = std::make_shared<std::atomic<int>>(0);
    return [=](const testsupport::HttpTestRequest&) {
        // With `failures` at 3, the counts 0, 1 and 2 answer 404 and the fourth request gets the
        // body.
        if ((*seen)++ < failures)
            return HttpTestResponse::text("gone", 404);
        return HttpTestResponse::text(body);
    };
}

} // namespace

TEST(Fetcher, ResolvesAgainstTheBase) {
    engine::Fetcher::setBase("http://h:1/client");
    // The base has no slash at its end here and has one further down; both join with exactly one.
    // An address with its own scheme ignores the base.
    EXPECT_EQ(engine::Fetcher::resolve("a/b.xml"), "http://h:1/client/a/b.xml");
    EXPECT_EQ(engine::Fetcher::resolve("https://x/y"), "https://x/y");
    engine::Fetcher::setBase("/opt/v/");
    EXPECT_EQ(engine::Fetcher::resolve("config.xml"), "/opt/v/config.xml");
    EXPECT_EQ(engine::Fetcher::resolve("file:///etc/x"), "file:///etc/x");
    // The base is static, so it is set back to the working directory for whatever runs next.
    engine::Fetcher::setBase(".");
}

TEST(MoStringLoader, DropsTheBomAndCompletesOnALaterTurn) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    fixtures::TempDir tmp;
    fixtures::write(tmp.path / "t.txt", "\xEF\xBB\xBFhello");
    engine::Fetcher::setBase(tmp.str());
    auto l = std::make_shared<mkit::MoStringLoader>();
    bool done = false;
    l->load("t.txt", [&] { done = true; });
    // Even a local file must not complete inside load, so a caller can finish its own set-up after
    // the call.
    EXPECT_FALSE(done);
    ASSERT_TRUE(loop.waitUntil([&] { return done; }));
    EXPECT_EQ(l->text(), "hello");
    // The total counts the raw file: 3 bytes of BOM and 5 letters, though the text holds only the
    // letters.
    EXPECT_EQ(l->bytesTotal(), 8);
    // Completion drops the callback, and with it whatever the callback captured. Stopping a load
    // does not, as a later test shows.
    EXPECT_EQ(l->onComplete(), nullptr);
}

TEST(MoLoader, ErrorsAreTracedAndReported) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    HttpTestServer server;
    server.route("GET", "/text.png", HttpTestResponse::text("not really a png"));
    engine::Fetcher::setBase(server.url("/"));
    struct Case {
        std::string src;
        bool display;
        std::string expect;
    } cases[] = {{"missing.txt", false, "HTTP 404 for "},
                 {"text.png", true, "not a picture: text.png"},
                 {"http://127.0.0.1:1/x", false, "connection refused"}};
    for (auto& c : cases) {
        engine::LogCapture log;
        // Both branches of the conditional need one common type, so the first is converted to the
        // base pointer explicitly.
        std::shared_ptr<mkit::MoLoader> l =
            c.display ? std::shared_ptr<mkit::MoLoader>(std::make_shared<mkit::MoDisplayLoader>())
                      : std::make_shared<mkit::MoStringLoader>();
        std::string error;
        bool completed = false;
        l->load(
            c.src, [&] { completed = true; }, nullptr,
            [&](engine::IOErrorEvent& e) { error = e.text; });
        // Waits for the error and not for completion, which must not come in these cases.
        ASSERT_TRUE(loop.waitUntil([&] { return !error.empty(); })) << c.src;
        EXPECT_FALSE(completed);
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        EXPECT_TRUE(log.contains("加载" + c.src + "出错!:")) << log.text();
    }
    // Addresses from the game's records never reach the file system.
    engine::Fetcher::setBase(".");
    auto l = std::make_shared<mkit::MoStringLoader>();
    l->setRemoteOnly(true);
    std::string error;
    // The refusal comes through the same error callback as a failed transfer, so callers need no
    // second path for it.
    l->load("/etc/passwd", nullptr, nullptr, [&](engine::IOErrorEvent& e) { error = e.text; });
    ASSERT_TRUE(loop.waitUntil([&] { return !error.empty(); }));
    EXPECT_NE(error.find("only http(s)"), std::string::npos);
}

TEST(MoLoader, StopLoadKeepsTheCallbacks) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    HttpTestServer server;
    // The route leaves the request unanswered, so the load is still open when it is stopped.
    server.route("GET", "/slow", HttpTestResponse::never());
    auto l = std::make_shared<mkit::MoStringLoader>();
    bool called = false;
    l->load(server.url("/slow"), [&] { called = true; });
    // The request must have reached the server first; otherwise the stop would only cover a load
    // that had not begun.
    ASSERT_TRUE(loop.waitUntil([&] { return server.count("/slow") == 1; }));
    l->stopLoad();
    EXPECT_TRUE(static_cast<bool>(l->onComplete()));
    // The condition is never true, so the loop turns until the limit of 50 and a late completion
    // would have its chance to show.
    loop.waitUntil([] { return false; }, 50);
    EXPECT_FALSE(called);
}

TEST(ResourceLoader, RetriesWithTracesThenFiles) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    HttpTestServer server;
    // Three failures use up all the retries, so the fourth request is the last one that can still
    // succeed.
    server.route("GET", "/flaky.xml",
                 failing(3, "<setting><serverHeader>h</serverHeader></setting>"));
    engine::Fetcher::setBase(server.url("/"));
    engine::LogCapture log;
    bool done = false;
    auto loader = LoaderCenter::getInstance()->load({res("setting", "flaky.xml", "xml")},
                                                    [&] { done = true; });
    ASSERT_TRUE(loop.waitUntil([&] { return done; }));
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(log.contains("资源flaky.xml加载失败！重试: " + std::to_string(i)));
    EXPECT_FALSE(log.contains("重试: 4"));
    // Wrapping one side in a string makes this compare the characters; two C strings would compare
    // as pointers.
    EXPECT_EQ(RM::XML()->getXML("setting")->child("setting").child_value("serverHeader"),
              std::string("h"));
    EXPECT_EQ(server.count("/flaky.xml"), 4);
}

TEST(ResourceLoader, GivesUpAfterTheRetriesWithoutCompleting) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    HttpTestServer server;
    // 100 failures are far more than the loader's attempts, so this route does not recover within
    // the test.
    server.route("GET", "/dead.csv", failing(100, ""));
    server.route("GET", "/next.csv", HttpTestResponse::text("a\r"));
    engine::Fetcher::setBase(server.url("/"));
    engine::LogCapture log;
    std::string gaveUp;
    bool done = false, errorCalled = false;
    auto loader = LoaderCenter::getInstance()->load(
        {res("dead", "dead.csv", "csv"), res("next", "next.csv", "csv")}, [&] { done = true; },
        nullptr, [&](engine::IOErrorEvent&) { errorCalled = true; },
        [&](const std::string& m) { gaveUp = m; });
    ASSERT_TRUE(loop.waitUntil([&] { return !gaveUp.empty(); }));
    EXPECT_EQ(gaveUp, "资源dead.csv加载失败!");
    // Further turns after giving up, so that a late completion or a request for the next entry
    // would be noticed below.
    loop.waitUntil([] { return false; }, 50);
    EXPECT_FALSE(done);
    // The final failure reaches only the last callback, with the message. The error callback
    // before it stays silent, so a caller that passes just that one does not learn that loading
    // ended.
    EXPECT_FALSE(errorCalled);
    // One first request and three retries.
    EXPECT_EQ(server.count("/dead.csv"), 4);
    // Entries load one after another, and a dead one stops the list before the next is requested.
    EXPECT_EQ(server.count("/next.csv"), 0);
    EXPECT_TRUE(log.contains("资源dead.csv加载失败!")); // the raised error, logged by the loop
}

TEST(ResourceLoader, ByteTotalsAndPercent) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    HttpTestServer server;
    server.route("GET", "/a.mp3", HttpTestResponse::text(std::string(1000, 'a')));
    server.route("GET", "/b.mp3", HttpTestResponse::text(std::string(3000, 'b')));
    engine::Fetcher::setBase(server.url("/"));
    // The estimates differ from the bodies served, so the totals show which of them is counted:
    // 3000 + 7000 before loading, 1000 + 3000 after it.
    ResourceList list = {res("sa", "a.mp3", "mp3", 3000), res("sb", "b.mp3", "mp3", 7000)};
    bool done = false;
    auto loader = std::make_shared<ResourceLoader>();
    loader->load(list, [&] { done = true; });
    EXPECT_EQ(loader->allBytesTotal(), 10000u);
    ASSERT_TRUE(loop.waitUntil([&] { return done; }));
    EXPECT_EQ(loader->allBytesTotal(), 4000u); // the real sizes replaced the estimates
    EXPECT_EQ(loader->allBytesLoaded(), 4000u);
    EXPECT_DOUBLE_EQ(loader->loadedPercent(), 1.0);
    EXPECT_EQ(RM::SND()->getSound("sb")->bytes.size(), 3000u);

    // A list already loaded completes inside load; so does an empty one.
    auto again = std::make_shared<ResourceLoader>();
    bool againDone = false;
    again->load(list, [&] { againDone = true; });
    EXPECT_TRUE(againDone);
    // The entries kept their data from the first run, so a new loader counts their real sizes at
    // once, without a turn of the loop.
    EXPECT_EQ(again->allBytesLoaded(), 4000u);
    auto empty = std::make_shared<ResourceLoader>();
    bool emptyDone = false;
    empty->load({}, [&] { emptyDone = true; });
    EXPECT_TRUE(emptyDone);
}

TEST(ResourceLoader, LoginGroupTotalsAndStartUpUnknownSizes) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    pugi::xml_document doc;
    // VARNOK_SOURCE_DIR must be set for this test, as a path cannot be built from a null pointer.
    std::string text = fixtures::read(std::filesystem::path(std::getenv("VARNOK_SOURCE_DIR")) /
                                      "assets" / "config.xml");
    doc.load_buffer(text.data(), text.size());
    ConfigManager::getInstance()->destory(); // a fresh list
    ConfigManager::getInstance()->setup(doc);
    HttpTestServer server; // answers 404 to everything: the first request is what matters here
    engine::Fetcher::setBase(server.url("/"));
    auto login = std::make_shared<ResourceLoader>();
    login->load(ConfigManager::getInstance()->getResourceTeam("login"));
    // Read before the loop turns, so this is the sum of the sizes given in the configuration.
    EXPECT_EQ(login->allBytesTotal(), 1632000u);
    // Nobody waits for these loads, so each is stopped before the loop and the server go away.
    login->stopLoad();
    auto start = std::make_shared<ResourceLoader>();
    start->load(ConfigManager::getInstance()->getResourceWhenStart());
    // Unknown sizes are added as negative numbers and the total is unsigned, so -6 wraps to
    // 4294967290. Divided by that, the loaded share stays close to 0.
    EXPECT_EQ(start->allBytesTotal(), static_cast<std::uint32_t>(-6));
    EXPECT_LT(start->loadedPercent(), 1e-6);
    start->stopLoad();
}

TEST(Managers, PushReplaceRemoveAndMissingIds) {
    engine::LogCapture log;
    auto m = RM::BYTE();
    auto a = res("x", "1", "byte");
    a->setData(std::string("first"));
    auto b = res("x", "2", "byte");
    b->setData(std::string("second"));
    RM::getInstance()->add(a);
    RM::getInstance()->add(b);
    // Both entries have the id "x", and the one added later takes the place of the earlier.
    EXPECT_EQ(*m->getBytes("x"), "second");
    EXPECT_EQ(m->remove("x"), b);
    // Removing an entry also releases its data, while the entry that was merely replaced keeps its
    // own.
    EXPECT_FALSE(b->loaded());
    EXPECT_TRUE(a->loaded());
    EXPECT_EQ(m->remove("x"), nullptr);
    EXPECT_EQ(m->getBytes("nope"), nullptr);
    EXPECT_TRUE(log.contains("没有id为nope的资源"));
    // A missing id gives an empty document and not a null pointer, so callers can go on asking for
    // children.
    EXPECT_EQ(RM::XML()->getXML("nope")->first_child(), pugi::xml_node());
    // The picture types share one manager, so an id used by a jpg and a png would be the same
    // entry.
    EXPECT_EQ(RM::getInstance()->getMng("jpg"), RM::getInstance()->getMng("png"));
}

TEST(Managers, PicturesGoToTheBitmapCacheAndAWrongTypeIsAnError) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    engine::Fetcher::setBase(fixtures::dir().string());
    bool done = false;
    auto l =
        LoaderCenter::getInstance()->load({res("dot", "dot.png", "png")}, [&] { done = true; });
    ASSERT_TRUE(loop.waitUntil([&] { return done; }));
    auto px = mkit::BitFactory::createBitmapData("dot");
    ASSERT_TRUE(px);
    EXPECT_EQ(px->width(), 4);
    // Pixels are ARGB: this one is opaque red, and the shift by 24 below leaves only the alpha,
    // which is 0 for a transparent pixel.
    EXPECT_EQ(px->getPixel32(0, 0), 0xffff0000u);
    EXPECT_EQ(px->getPixel32(3, 0) >> 24, 0u);
    // Each getPIC is a new bitmap over the cached pixels, not a copy of them.
    auto a = RM::PIC()->getPIC("dot"), b = RM::PIC()->getPIC("dot");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->bitmapData(), px);
    EXPECT_EQ(b->bitmapData(), px);
    {
        engine::LogCapture log;
        EXPECT_EQ(RM::PIC()->getPIC("nope"), nullptr);
        EXPECT_TRUE(log.contains("没有id为nope的资源"));
    }
    // Must clear the bitmap cache as well as the manager, or the pixels could still be found by
    // id. The local pointers keep their own hold on them.
    RM::PIC()->remove("dot");
    EXPECT_EQ(RM::PIC()->getPIC("dot"), nullptr);
    EXPECT_FALSE(mkit::BitFactory::hasBitmapData("dot"));
    // The type says jpg but the data is a string, a mismatch that is found only when the entry is
    // added.
    auto wrong = res("w", "config.xml", "jpg");
    wrong->setData(std::string("<config/>"));
    try {
        RM::getInstance()->add(wrong);
        // Reached only if add returns without throwing.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "config.xml中[config.xml]文件的文件类型是[jpg],是否出错？");
    }
}

TEST(SndManager, LookupOrder) {
    engine::LogCapture log;
    auto snd = RM::SND();
    auto stored = res("sound_hit", "x", "mp3");
    auto bytes = std::make_shared<engine::SoundBytes>();
    bytes->bytes = "abc";
    stored->setData(bytes);
    snd->push(stored);
    // A stored id gives back the very object that was pushed, not a copy.
    EXPECT_EQ(snd->getSound("sound_hit"), bytes);
    // An id that is not stored but looks like an address gives a sound that streams from it.
    // Asking does not store it, as the check below shows.
    auto streaming = snd->getSound("sound/x.mp3");
    EXPECT_EQ(streaming->streamFrom, "sound/x.mp3");
    EXPECT_FALSE(snd->hasResource("sound/x.mp3"));
    EXPECT_EQ(snd->getSound("http://h/a")->streamFrom, "http://h/a");
    // The ending alone, with no name before it, does not count as an address.
    EXPECT_THROW(snd->getSound(".mp3"), std::runtime_error);
    try {
        snd->getSound("nothing");
        FAIL();
    } catch (const std::runtime_error& e) {
        // An id that is neither stored nor like an address throws, whereas the picture, byte and
        // XML lookups log the miss or return something empty.
        EXPECT_EQ(std::string(e.what()), "nothing的声音文件哪里都没有啊亲!");
    }
}
