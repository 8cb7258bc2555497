/*
 * Runs text and display loaders against temporary files and a loopback server, with a virtual-time
 * loop delivering the results. Relative names are resolved against the base given to
 * Fetcher::setBase, so a test that uses them sets it before load(). The callbacks only change
 * local variables, and waitUntil turns the loop until those change. The skin test also looks into
 * the application's class space, where the loaded symbols end up.
 */
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/loader/Fetcher.h"
#include "engine/skin/ClassSpace.h"
#include "mkit/net/MoDisplayLoader.h"
#include "mkit/net/MoStringLoader.h"
#include "tests/support/Fixtures.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

using testsupport::HttpTestResponse;
using testsupport::HttpTestServer;

TEST(MoStringLoader, DropsTheBomAndCompletesOnALaterTurn) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    fixtures::TempDir tmp;
    fixtures::write(tmp.path / "t.txt", "\xEF\xBB\xBFhello");
    engine::Fetcher::setBase(tmp.str());
    auto l = std::make_shared<mkit::MoStringLoader>();
    bool done = false;
    l->load("t.txt", [&] { done = true; });
    EXPECT_FALSE(done);
    ASSERT_TRUE(loop.waitUntil([&] { return done; }));
    EXPECT_EQ(l->text(), "hello");
    // The total counts the bytes of the file, 3 for the BOM and 5 for the text, although text()
    // holds only the 5.
    EXPECT_EQ(l->bytesTotal(), 8);
    // A finished loader has let go of its completion callback; a stopped one still has it, as
    // StopLoadKeepsTheCallbacks shows.
    EXPECT_EQ(l->onComplete(), nullptr);
}

TEST(MoLoader, ErrorsAreTracedAndReported) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    HttpTestServer server;
    server.route("GET", "/text.png", HttpTestResponse::text("not really a png"));
    engine::Fetcher::setBase(server.url("/"));
    // The first two names are relative and go to the test server, so the missing one ends as a
    // 404. The last is a full address, which the base does not change.
    struct Case {
        std::string src;
        bool display;
        std::string expect;
    } cases[] = {{"missing.txt", false, "HTTP 404 for "},
                 {"text.png", true, "not a picture: text.png"},
                 {"http://127.0.0.1:1/x", false, "connection refused"}};
    for (auto& c : cases) {
        fixtures::TraceCapture log;
        std::shared_ptr<mkit::MoLoader> l =
            c.display ? std::shared_ptr<mkit::MoLoader>(std::make_shared<mkit::MoDisplayLoader>())
                      : std::make_shared<mkit::MoStringLoader>();
        std::string error;
        bool completed = false;
        l->load(
            c.src, [&] { completed = true; }, nullptr,
            [&](engine::IOErrorEvent& e) { error = e.text; });
        ASSERT_TRUE(loop.waitUntil([&] { return !error.empty(); })) << c.src;
        EXPECT_FALSE(completed);
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        // The trace names the address as it was passed to load(), not the full one it was resolved
        // to.
        EXPECT_TRUE(log.contains("加载" + c.src + "出错!:")) << log.text();
    }
    // Addresses from the game's records never reach the file system.
    engine::Fetcher::setBase(".");
    auto l = std::make_shared<mkit::MoStringLoader>();
    l->setRemoteOnly(true);
    std::string error;
    // The refusal arrives through the error callback, just as a failed fetch does, and the other
    // two callbacks may be null.
    l->load("/etc/passwd", nullptr, nullptr, [&](engine::IOErrorEvent& e) { error = e.text; });
    ASSERT_TRUE(loop.waitUntil([&] { return !error.empty(); }));
    EXPECT_NE(error.find("only http(s)"), std::string::npos);
}

TEST(MoLoader, StopLoadKeepsTheCallbacks) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    HttpTestServer server;
    server.route("GET", "/slow", HttpTestResponse::never());
    auto l = std::make_shared<mkit::MoStringLoader>();
    bool called = false;
    l->load(server.url("/slow"), [&] { called = true; });
    // Stopping must hit a load in flight, so the test first waits until the server has seen the
    // request.
    ASSERT_TRUE(loop.waitUntil([&] { return server.count("/slow") == 1; }));
    l->stopLoad();
    EXPECT_TRUE(static_cast<bool>(l->onComplete()));
    // This condition never holds; the wait only runs the loop up to its limit of 50, so that a
    // late callback would show.
    loop.waitUntil([] { return false; }, 50);
    EXPECT_FALSE(called);
}

TEST(MoDisplayLoader, ASkinWithAFaultySymbolKeepsTheRestAndTracesTheFault) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    fixtures::TempDir tmp;
    // The first clip uses a symbol that the file does not define. It stands on the second line of
    // the text, which is the line the trace has to name.
    fixtures::write(tmp.path / "lenient.skin",
                    "<skin name='lenient'>\n"
                    "<clip name='t.broken'><frame><image symbol='t.nope'/></frame></clip>\n"
                    "<clip name='t.good'><frame><rect width='4' height='4' fill='#000000'/>"
                    "</frame></clip>\n</skin>");
    engine::Fetcher::setBase(tmp.str());
    fixtures::TraceCapture log;
    auto l = std::make_shared<mkit::MoDisplayLoader>();
    bool done = false;
    l->load("lenient.skin", [&] { done = true; });
    ASSERT_TRUE(loop.waitUntil([&] { return done; }));
    EXPECT_NE(l->content(), nullptr);
    EXPECT_TRUE(engine::skin::ClassSpace::application().hasDefinition("t.good"));
    EXPECT_FALSE(engine::skin::ClassSpace::application().hasDefinition("t.broken"));
    EXPECT_TRUE(log.contains("line 2, symbol t.broken")) << log.text();
}
