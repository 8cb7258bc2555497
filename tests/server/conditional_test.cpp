// Files of the image site and the client folder carry an entity tag and a date, and a client that
// names what it holds is answered with 304 and no body.
#include "http/conditional.h"
#include "server_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace servertest;

namespace {

// One conditional request: the headers to send, the status expected for them, and a name that
// tells the cases apart in a failure message.
struct Ask {
    const char* what;
    httplib::Headers headers;
    int status;
};

} // namespace

// A plain GET supplies the tag and the date, and the conditional requests are then built from
// these values, so the test depends on no fixed tag or time.
TEST(Conditional, FilesAreAnsweredWith304WhenTheClientHoldsThem) {
    TestServer srv;
    httplib::Client http("127.0.0.1", srv.port());
    for (const char* path : {"/pics/players/hero01.png", "/client/config.xml"}) {
        auto first = http.Get(path);
        ASSERT_TRUE(first) << path;
        ASSERT_EQ(first->status, 200) << path;
        const std::string tag = first->get_header_value("ETag");
        const std::string date = first->get_header_value("Last-Modified");
        // The length includes the two quotes that belong to an entity tag, which leaves 32
        // characters between them.
        ASSERT_EQ(tag.size(), 34u) << path << ": " << tag;
        ASSERT_TRUE(server::parseHttpDate(date)) << path << ": " << date;
        EXPECT_EQ(first->get_header_value("Cache-Control"), "no-cache");
        // A minute before the file's own date, so to a client holding this date the file counts as
        // modified. The date was checked to parse above, which makes the dereference valid.
        const std::string older = server::httpDate(*server::parseHttpDate(date) - 60);
        // If-None-Match compares weakly, so the W/ prefix still matches. A date that cannot be
        // parsed is ignored, and when both headers are present the tag alone decides, even though
        // the date by itself would give 304.
        const Ask asks[] = {
            {"the same tag", {{"If-None-Match", tag}}, 304},
            {"the tag, weak", {{"If-None-Match", "W/" + tag}}, 304},
            {"the tag in a list", {{"If-None-Match", "\"other\", " + tag}}, 304},
            {"any tag", {{"If-None-Match", "*"}}, 304},
            {"another tag", {{"If-None-Match", "\"0123\""}}, 200},
            {"the date", {{"If-Modified-Since", date}}, 304},
            {"an earlier date", {{"If-Modified-Since", older}}, 200},
            {"no date at all", {{"If-Modified-Since", "yesterday"}}, 200},
            {"another tag beats the date",
             {{"If-None-Match", "\"x\""}, {"If-Modified-Since", date}},
             200},
        };
        for (const Ask& a : asks) {
            auto r = http.Get(path, a.headers);
            ASSERT_TRUE(r) << path << ": " << a.what;
            EXPECT_EQ(r->status, a.status) << path << ": " << a.what;
            // The tag is expected on a 304 too, not only with a full body.
            EXPECT_EQ(r->get_header_value("ETag"), tag) << path << ": " << a.what;
            if (a.status == 304)
                EXPECT_TRUE(r->body.empty()) << path << ": " << a.what;
            else
                EXPECT_EQ(r->body, first->body) << path << ": " << a.what;
        }
    }
}

// The file is replaced while the server runs, so the request with the old tag must bring the new
// bytes and a different tag.
TEST(Conditional, AChangedFileHasANewTagAndIsSentAgain) {
    TestServer srv;
    httplib::Client http("127.0.0.1", srv.port());
    const auto file = srv.pics() / "players" / "hero01.png";
    auto first = http.Get("/pics/players/hero01.png");
    ASSERT_TRUE(first);
    const std::string tag = first->get_header_value("ETag");
    writeFile(file, makePng(5, 5)); // within the same second: only the tag can tell
    auto again = http.Get("/pics/players/hero01.png", {{"If-None-Match", tag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    EXPECT_EQ(again->body, makePng(5, 5));
    EXPECT_NE(again->get_header_value("ETag"), tag);
}

TEST(Conditional, TheGalleryIndexHasATagToo) {
    TestServer srv;
    httplib::Client http("127.0.0.1", srv.port());
    auto first = http.Get("/pics/index.json");
    ASSERT_TRUE(first);
    const std::string tag = first->get_header_value("ETag");
    // The next request needs a real tag to send back, so an absent header ends the test here.
    ASSERT_FALSE(tag.empty());
    auto same = http.Get("/pics/index.json", {{"If-None-Match", tag}});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->status, 304);
    // A new picture changes the listing, so the tag taken before it no longer matches and the
    // index is sent in full.
    writeFile(srv.pics() / "players" / "hero09.png", makePng(2, 2));
    auto grown = http.Get("/pics/index.json", {{"If-None-Match", tag}});
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->status, 200);
    EXPECT_NE(grown->body.find("hero09.png"), std::string::npos);
}

// One known pair of seconds and text is checked in both directions, so an error shared by the two
// functions cannot cancel out.
TEST(Conditional, HttpDatesRoundTripAndOnlyTheFixedFormParses) {
    EXPECT_EQ(server::httpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(server::parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    // The second and third entries are the obsolete date forms of HTTP, refused here like the
    // rest. The others each break one part of the fixed form: the zone, a day of 32, an hour of
    // 24, the month name, or a digit of the day.
    for (const char* bad : {"", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994",
                            "Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 32 Nov 1994 08:49:37 GMT",
                            "Sun, 06 Nov 1994 24:49:37 GMT", "Sun, 06 Xyz 1994 08:49:37 GMT",
                            "Sun, 0x Nov 1994 08:49:37 GMT"})
        EXPECT_FALSE(server::parseHttpDate(bad)) << bad;
}
