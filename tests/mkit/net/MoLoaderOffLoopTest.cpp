/*
 * Loads pictures from a loopback server through two kinds of loader on a virtual-time loop with
 * two workers, and compares what arrives with a picture decoded directly in the test. One table
 * holds good and failing addresses; each row makes a new loader, waits for its completion or error
 * callback, then checks the outcome. A last round starts six loads of one address before the loop
 * runs again, so that they overlap.
 */
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Bitmap.h"
#include "engine/loader/Decode.h"
#include "engine/loader/Fetcher.h"
#include "mkit/net/MoDisplayLoader.h"
#include "mkit/net/MoPictureLoader.h"
#include "tests/mkit/display/PictureServer.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <vector>

// Pictures decoded on worker threads: the same pixels as decoding in place, completion on a later
// turn, failures still reported.
TEST(MoLoaderOffLoop, PicturesDecodedOnWorkersAreTheSameAndFailuresStillArrive) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    loop.setWorkers(2);
    pictures::Site site;
    site.add("/pics/30x20.png", 30, 20, 0x80ff0000);
    // The alpha of 0x80 makes the comparison cover transparency as well as colour.
    auto expected = engine::decodePicture(pictures::png(30, 20, 0x80ff0000), "expected");
    struct Case {
        std::string path;
        bool display; // MoDisplayLoader, else MoPictureLoader
        std::string error;
    } cases[] = {{"/pics/30x20.png", false, ""},
                 {"/pics/30x20.png", true, ""},
                 {"/pics/text.png", false, "not a picture: "},
                 {"/pics/text.png", true, "not a picture: "},
                 {"/pics/none.png", false, "HTTP 404 for "}};
    for (auto& c : cases) {
        fixtures::TraceCapture log;
        std::shared_ptr<mkit::MoLoader> l =
            c.display ? std::shared_ptr<mkit::MoLoader>(std::make_shared<mkit::MoDisplayLoader>())
                      : std::make_shared<mkit::MoPictureLoader>();
        bool completed = false;
        std::string error;
        l->load(
            site.url(c.path), [&] { completed = true; }, nullptr,
            [&](engine::IOErrorEvent& e) { error = e.text; });
        // Neither callback may run inside load(): both flags must still be clear when it returns,
        // for the failing rows too.
        EXPECT_FALSE(completed || !error.empty());
        // Either outcome ends the wait, so a wrong one is caught by the checks below instead of by
        // a timeout.
        ASSERT_TRUE(loop.waitUntil([&] { return completed || !error.empty(); })) << c.path;
        if (!c.error.empty()) {
            EXPECT_FALSE(completed);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            continue;
        }
        EXPECT_TRUE(error.empty()) << error;
        std::shared_ptr<engine::BitmapData> got;
        if (c.display) {
            auto bitmap = std::dynamic_pointer_cast<engine::Bitmap>(
                std::static_pointer_cast<mkit::MoDisplayLoader>(l)->content());
            ASSERT_TRUE(bitmap);
            got = bitmap->bitmapData();
        } else {
            got = std::static_pointer_cast<mkit::MoPictureLoader>(l)->pixels();
        }
        ASSERT_TRUE(got);
        ASSERT_EQ(got->width(), 30);
        ASSERT_EQ(got->height(), 20);
        // Every seventh pixel is enough: x 0 to 28 and y 0 to 14 give 15 samples.
        for (int y = 0; y < 20; y += 7)
            for (int x = 0; x < 30; x += 7)
                EXPECT_EQ(got->getPixel32(x, y), expected->getPixel32(x, y));
    }

    // Several at once all arrive.
    std::vector<std::shared_ptr<mkit::MoPictureLoader>> many(6);
    int done = 0;
    for (auto& l : many) {
        l = std::make_shared<mkit::MoPictureLoader>();
        l->load(site.url("/pics/200x200.png"), [&] { ++done; });
    }
    ASSERT_TRUE(loop.waitUntil([&] { return done == 6; }));
    for (auto& l : many)
        EXPECT_EQ(l->pixels()->width(), 200);
}
