// Kept files against the real fetcher and server: an intact one answers a 304, a damaged one is
// removed before anything is taken from it and the file is fetched again without conditions.
#include "tests/engine/loader/FetchRun.h"
#include "tests/support/Fixtures.h"
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

using testsupport::HttpTestRequest;
using testsupport::HttpTestResponse;
using testsupport::HttpTestServer;

namespace {

// A kept file as the cache writes it, with each part open to damage.
struct Entry {
    std::string url, etag = "\"v1\"", date = "Tue, 02 Jan 2024 10:00:00 GMT", size, sum, body;
    std::string text() const {
        return "varnok-cache 1\nurl " + url + "\netag " + etag + "\ndate " + date + "\nsize " +
               size + "\nsum " + sum + "\n" + body;
    }
};

long peakKb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

TEST(FetchCache, ADamagedEntryIsRemovedAndTheFileFetchedAgainWithoutConditions) {
    fetchtest::SettingsKept settings;
    engine::Loop loop(engine::Loop::Time::Virtual);
    fixtures::TempDir cache;
    engine::FetchCache::setFolder(cache.path);
    HttpTestServer server;
    // The server answers a matching tag with 304, anything else with a fresh file that it gives
    // no tag for, so nothing new is kept and a removed entry stays away.
    server.route("GET", "/client/", [](const HttpTestRequest& r) {
        if (r.header("If-None-Match") == "\"v1\"")
            return HttpTestResponse::text("", 304);
        return HttpTestResponse::text("fresh");
    });
    engine::Fetcher::setBase(server.url("/client/"));
    const std::string kept(6144, 'k');
    auto entry = [&](const std::string& name) {
        Entry e;
        e.url = server.url("/client/" + name);
        e.body = kept;
        e.size = std::to_string(kept.size());
        e.sum = engine::FetchCache::checksum(kept);
        return e;
    };
    struct Case {
        std::string name;
        std::function<void(Entry&)> damage; // none: the entry is intact
    } cases[] = {
        {"intact.mp3", nullptr},
        {"huge-claim.mp3", [](Entry& e) { e.size = "2147483648"; }},
        {"past-the-bound.csv", // whole and sound, but larger than any table may be
         [](Entry& e) {
             e.body.assign(engine::FetchLimits{}.csvBytes + 1, 'c');
             e.size = std::to_string(e.body.size());
             e.sum = engine::FetchCache::checksum(e.body);
         }},
        {"bytes-past-the-size.mp3", [](Entry& e) { e.body += "tail"; }},
        {"short-body.mp3", [](Entry& e) { e.body.pop_back(); }},
        {"signed-size.mp3", [](Entry& e) { e.size = "+" + e.size; }},
        {"wrong-sum.mp3", [](Entry& e) { e.body[100] = 'x'; }},
        {"other-address.mp3", [](Entry& e) { e.url += "?other"; }},
        {"cr-in-etag.mp3", [](Entry& e) { e.etag = "\"v1\"\rX-Injected: 1"; }},
        {"lf-in-etag.mp3", [](Entry& e) { e.etag = "\"v1\"\nX-Injected: 1"; }},
        {"nul-in-etag.mp3", [](Entry& e) { e.etag = std::string("\"v1\"\0x", 6); }},
        {"del-in-etag.mp3", [](Entry& e) { e.etag = "\"v1\"\x7f"; }},
        {"cr-in-date.mp3", [](Entry& e) { e.date += "\rX-Injected: 1"; }},
        {"no-header-end.mp3", [](Entry& e) { e.url = std::string(100000, 'u'); }},
    };
    for (const auto& c : cases) {
        Entry e = entry(c.name);
        if (c.damage)
            c.damage(e);
        const std::string url = server.url("/client/" + c.name);
        const auto path = engine::FetchCache::pathFor(url);
        fixtures::write(path, e.text());
        const long before = peakKb();
        auto o = fetchtest::fetch(loop, c.name);
        // Nothing is allocated on a header's word (the claim above is 2 GiB).
        EXPECT_LT(peakKb() - before, 256 * 1024) << c.name;
        ASSERT_TRUE(o.done) << c.name << ": " << o.error;
        const auto sent = server.requests("/client/" + c.name).back();
        if (!c.damage) {
            EXPECT_EQ(o.bytes, kept);
            EXPECT_EQ(sent.header("If-None-Match"), "\"v1\"");
            EXPECT_TRUE(std::filesystem::exists(path));
            continue;
        }
        EXPECT_EQ(o.bytes, "fresh") << c.name;
        EXPECT_EQ(sent.header("If-None-Match"), "") << c.name;
        EXPECT_EQ(sent.header("If-Modified-Since"), "") << c.name;
        EXPECT_EQ(sent.header("X-Injected"), "") << c.name;
        EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    }
}

TEST(FetchCache, AKeptNameThatIsNoFileIsRemovedWithoutBeingRead) {
    fetchtest::SettingsKept settings;
    engine::Loop loop(engine::Loop::Time::Virtual);
    fixtures::TempDir cache;
    engine::FetchCache::setFolder(cache.path);
    HttpTestServer server;
    server.route("GET", "/client/", HttpTestResponse::text("fresh"));
    engine::Fetcher::setBase(server.url("/client/"));
    const auto pipe = engine::FetchCache::pathFor(server.url("/client/pipe.xml"));
    const auto zero = engine::FetchCache::pathFor(server.url("/client/zero.xml"));
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0); // opening it for reading would wait for a writer
    std::filesystem::create_symlink("/dev/zero", zero);
    for (const char* name : {"pipe.xml", "zero.xml"}) {
        auto o = fetchtest::fetch(loop, name);
        EXPECT_EQ(o.bytes, "fresh") << name << ": " << o.error;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(pipe)));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(zero)));
}
