// The fetcher's HTTP side against a real server: each kind's size bound, and 304 replies with
// nothing kept to take.
#include "tests/engine/loader/FetchRun.h"
#include "tests/support/Fixtures.h"
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>

using testsupport::HttpTestRequest;
using testsupport::HttpTestResponse;
using testsupport::HttpTestServer;

// Every kind gets a bound of its own, so the number in the error text shows which limit was
// applied. Eight names, two ways of sending and two sizes make 32 fetches.
TEST(HttpFetch, AFilePastItsKindsBoundFailsAndIsNotKept) {
    fetchtest::SettingsKept settings;
    engine::Loop loop(engine::Loop::Time::Virtual);
    fixtures::TempDir cache;
    engine::FetchCache::setFolder(cache.path);
    engine::FetchLimits limits;
    limits.pictureBytes = 100;
    limits.soundBytes = 200;
    limits.csvBytes = 300;
    limits.xmlBytes = 400;
    limits.skinBytes = 500;
    limits.otherBytes = 600;
    engine::Fetcher::setLimits(limits);
    HttpTestServer server;
    // Each file comes at its bound and one byte past it, with and without a Content-Length.
    auto body = [](std::size_t n, bool length) {
        auto r = HttpTestResponse::text(std::string(n, 'x'));
        // The tag makes the reply one that can be kept. Without it the read at the bound would
        // find nothing, and the check that an oversized file leaves no entry would prove nothing.
        r.headers.push_back({"ETag", "\"v1\""});
        r.sendLength = length;
        return r;
    };
    // The kind follows the ending, in upper or lower case, with the query left out:
    // img/portrait.PNG gets the picture bound of 100 and music.ogg?v=2 the sound bound of 200.
    // portrait?id=7 has no ending and falls to otherBytes, 600.
    struct Case {
        std::string name;
        std::size_t bound;
    } cases[] = {
        {"img/portrait.PNG", 100}, {"sound/button1.mp3", 200}, {"level_static_table.csv", 300},
        {"config.xml", 400},       {"baseui.skin", 500},       {"AppShell.bin", 600},
        {"portrait?id=7", 600},    {"music.ogg?v=2", 200}};
    engine::Fetcher::setBase(server.url("/client/"));
    for (const auto& c : cases) {
        for (bool length : {true, false}) {
            const std::string tag = length ? "with-length/" : "streamed/";
            for (std::size_t n : {c.bound, c.bound + 1}) {
                // Sending mode and size are part of the address, as in
                // streamed/101/img/portrait.PNG, so no fetch can meet an entry kept by an earlier
                // one.
                const std::string src = tag + std::to_string(n) + "/" + c.name;
                server.route("GET", "/client/" + src, body(n, length));
                const std::string url = server.url("/client/" + src);
                auto o = fetchtest::fetch(loop, src);
                if (n == c.bound) {
                    EXPECT_TRUE(o.done) << src << ": " << o.error;
                    EXPECT_EQ(o.bytes.size(), n) << src;
                    EXPECT_TRUE(engine::FetchCache::read(url)) << src;
                } else {
                    EXPECT_TRUE(o.failed) << src << " gave " << o.bytes.size() << " bytes";
                    EXPECT_EQ(o.error,
                              "reply larger than " + std::to_string(c.bound) + " bytes for " + url);
                    EXPECT_FALSE(std::filesystem::exists(engine::FetchCache::pathFor(url))) << src;
                }
            }
        }
    }
}

TEST(HttpFetch, A304WithNothingKeptIsAskedForAgainWithoutConditions) {
    fetchtest::SettingsKept settings;
    engine::Loop loop(engine::Loop::Time::Virtual);
    fixtures::TempDir cache;
    HttpTestServer server;
    engine::Fetcher::setBase(server.url("/client/"));
    // "once": the first request of a file is answered 304, later ones with the file.
    // "always": every request is answered 304.
    auto handler = [&server](bool always) {
        // The count is taken per address, and each round below uses a directory of its own, so the
        // file under once/ gets its 304 again in the second round.
        return [&server, always](const HttpTestRequest& r) {
            if (always || server.count(r.target) == 0) // this request is not counted yet
                return HttpTestResponse::text("", 304);
            return HttpTestResponse::text("id,exp\n1,0\n");
        };
    };
    server.route("GET", "/client/once/", handler(false));
    server.route("GET", "/client/always/", handler(true));
    // The first round has an empty folder path, the second a cache folder that starts with nothing
    // in it; both must recover in the same way.
    for (bool keeping : {false, true}) {
        engine::FetchCache::setFolder(keeping ? cache.path : std::filesystem::path());
        const std::string dir = keeping ? "kept/" : "plain/";
        auto once = fetchtest::fetch(loop, "once/" + dir + "level_static_table.csv");
        EXPECT_TRUE(once.done) << once.error;
        EXPECT_EQ(once.bytes, "id,exp\n1,0\n");
        auto always = fetchtest::fetch(loop, "always/" + dir + "level_static_table.csv");
        EXPECT_TRUE(always.failed) << "gave \"" << always.bytes << "\"";
        EXPECT_EQ(always.error, "HTTP 304 without a kept copy for " +
                                    server.url("/client/always/" + dir + "level_static_table.csv"));
        for (const char* route : {"/client/once/", "/client/always/"}) {
            auto requests = server.requests(route + dir);
            // Two requests mean one retry and no more: under once/ it brings the file, under
            // always/ it meets a second 304, which ends the fetch as an error instead of asking
            // forever.
            ASSERT_EQ(requests.size(), 2u) << route << dir;
            EXPECT_EQ(requests[1].header("If-None-Match"), "");
            EXPECT_EQ(requests[1].header("If-Modified-Since"), "");
        }
    }
}
