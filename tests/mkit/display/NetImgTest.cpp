/*
 * Loads pictures from a local test server into the three image classes and checks sizes, error
 * marks, caching and disposal. The fixture's images share one counter of "complete" events, and
 * the tests run the loop until it reaches an expected total. That total runs on through a test, so
 * each expected number includes the completions of earlier steps. Requests counted at the server
 * show whether a picture was fetched or came from the cache.
 */
#include "mkit/display/NetImg.h"
#include "mkit/display/BitFactory.h"
#include "mkit/display/NetBitImg.h"
#include "mkit/display/NetBitmap.h"
#include "tests/support/TraceCapture.h"

#include "engine/core/Log.h"
#include "engine/platform/headless/Harness.h"
#include "tests/mkit/display/PictureServer.h"

#include <gtest/gtest.h>

using namespace mkit;

namespace {

struct Net : ::testing::Test {
    engine::headless::Harness h{400, 300};
    pictures::Site site;
    int completes = 0;
    engine::EventDispatcher::Listener count = [this](engine::Event&) { ++completes; };

    // The image is built with an empty address and gets its listener before load(), so a
    // "complete" sent inside load() itself, as for a cached picture, is counted too.
    template <class T>
    std::shared_ptr<T> image(const std::string& url, double w = 0, double hh = 0,
                             bool errorTip = true) {
        auto img = engine::make<T>("", w, hh, errorTip);
        img->addEventListener(engine::Event::COMPLETE, count);
        h.stage()->addChild(img);
        img->load(url);
        return img;
    }
    // n is the total since the test began, not the number of further completions. On a timeout the
    // count reached is printed.
    void waitFor(int n) {
        ASSERT_TRUE(h.loop().waitUntil([&] { return completes >= n; })) << completes;
    }
};

} // namespace

TEST_F(Net, AWantedSizeStretchesThePictureAndIsReadBeforeAndAfterTheLoad) {
    auto stretched = image<NetImg>(site.url("/pics/200x200.png", "a"), 100, 50);
    auto natural = image<NetImg>(site.url("/pics/200x200.png", "b"));
    std::vector<std::int64_t> progress;
    // The listener is added after load() was called, so the test relies on progress arriving once
    // the loop runs in waitFor.
    stretched->addEventListener(engine::Event::PROGRESS, [&](engine::Event& e) {
        progress.push_back(e.as<engine::ProgressEvent>()->bytesLoaded);
    });
    EXPECT_EQ(stretched->width(), 100);
    EXPECT_EQ(stretched->height(), 50);
    EXPECT_EQ(natural->width(), 0); // measured: nothing yet
    EXPECT_FALSE(stretched->loaded());
    waitFor(2);
    EXPECT_TRUE(stretched->loaded());
    EXPECT_EQ(stretched->width(), 100);
    EXPECT_EQ(stretched->height(), 50);
    EXPECT_EQ(stretched->getBounds(stretched.get()).width, 100);
    // The picture is 200 x 200 and the wanted size 100 x 50, so the scales are 100 / 200 = 0.5 and
    // 50 / 200 = 0.25.
    EXPECT_DOUBLE_EQ(stretched->loaderContent()->scaleX(), 0.5);
    EXPECT_DOUBLE_EQ(stretched->loaderContent()->scaleY(), 0.25);
    EXPECT_EQ(natural->width(), 200);
    EXPECT_EQ(natural->height(), 200);
    ASSERT_FALSE(progress.empty());
    EXPECT_GT(progress.back(), 0);

    // reset: a new wanted size and "complete" once more; only the width set keeps the height.
    natural->reset(50, 0);
    // Two loads and this reset make three; the loop does not run in between, so reset sends the
    // event within the call.
    EXPECT_EQ(completes, 3);
    EXPECT_EQ(natural->width(), 50);
    EXPECT_EQ(natural->height(), 200);

    // A new address takes the picture away and loads again.
    natural->setSrc(site.url("/pics/400x200.png", "c"));
    EXPECT_FALSE(natural->loaded());
    waitFor(4);
    EXPECT_EQ(natural->width(), 50);
    EXPECT_EQ(natural->height(), 200);
    // The width of 50 set by reset outlives the change of address: 50 / 400 = 0.125. The height
    // was left at 0, so it follows the new picture's own 200.
    EXPECT_DOUBLE_EQ(natural->loaderContent()->scaleX(), 0.125);
}

TEST_F(Net, FailedLoadsShowTheErrorMarkTraceTheAddressAndStillComplete) {
    struct Case {
        std::string url;
        double w, h;
        bool errorTip;
    } cases[] = {
        {site.url("/pics/missing.png"), 0, 0, true},    // 404
        {site.url("/pics/text.png", "x"), 80, 0, true}, // bytes that are no picture
        {"file:///etc/hostname", 0, 40, true},          // only http(s)
        {"pics/relative.png", 0, 0, true},
        {site.url("/pics/missing.png", "quiet"), 0, 0, false},
    };
    fixtures::TraceCapture log;
    int n = 0;
    for (auto& c : cases) {
        auto img = image<NetImg>(c.url, c.w, c.h, c.errorTip);
        // A failed load counts as a completion as well, so each case raises the expected total by
        // one.
        waitFor(++n);
        EXPECT_FALSE(img->loaded()) << c.url;
        EXPECT_TRUE(log.contains("[NetImg][ioError]" + c.url)) << log.text();
        if (!c.errorTip) {
            EXPECT_EQ(img->errorMark(), nullptr);
            continue;
        }
        auto mark = img->errorMark();
        ASSERT_NE(mark, nullptr) << c.url;
        EXPECT_EQ(mark->parent(), img.get());
        EXPECT_EQ(mark->text(), "×");
        // A side given as 0 falls back to 50 for the mark: the case with 80 and 0 gives a mark of
        // 80 x 50.
        EXPECT_EQ(mark->width(), c.w ? c.w : 50);
        EXPECT_EQ(mark->height(), c.h ? c.h : 50);
        EXPECT_TRUE(mark->border());
        EXPECT_EQ(mark->borderColor(), 0xFF0000u);
        EXPECT_EQ(mark->textColor(), 0xFF0000u);
        EXPECT_FALSE(mark->selectable());
    }
    // The condition is never true, so this just runs the loop for a while and lets a late second
    // completion or a retry show up in the counts below.
    h.loop().waitUntil([] { return false; }, 200);
    EXPECT_EQ(completes, n);                              // once each
    // Two cases ask for this path, one plain and one with "quiet"; the count without a query
    // covers both.
    EXPECT_EQ(site.server.count("/pics/missing.png"), 2); // no retries
    EXPECT_EQ(site.server.count("/etc"), 0);

    // The mark goes when a new address is set.
    auto img = image<NetImg>(site.url("/pics/missing.png", "again"));
    waitFor(++n);
    img->setSrc(site.url("/pics/200x200.png", "after"));
    EXPECT_EQ(img->errorMark(), nullptr);
    // Only one child is left, so the mark was taken off the display list and not merely forgotten.
    EXPECT_EQ(img->numChildren(), 1);
}

TEST_F(Net, ImagesOfOneUrlShareOneCachedCopyAndALaterOneNeedsNoFetchNorDecode) {
    const std::string url = site.url("/pics/200x200.png", "shared");
    // Both loads start before the loop runs, so neither can find the other's picture in the cache
    // at that point.
    auto a = image<NetBitImg>(url), b = image<NetBitImg>(url);
    waitFor(2);
    ASSERT_TRUE(BitFactory::hasBitmapData(url));
    auto cached = BitFactory::createBitmapData(url);
    EXPECT_EQ(a->bitmap()->bitmapData(), cached);
    EXPECT_EQ(b->bitmap()->bitmapData(), cached);
    EXPECT_EQ(a->numChildren(), 2); // the empty loader holder and the one bitmap
    // The number of fetches so far is kept as a baseline; the later checks only need it to stay
    // the same.
    const int fetched = site.server.count("/pics/200x200.png?shared");

    // Made with the URL: shown inside its construction, before any listener could exist.
    auto c = engine::make<NetBitImg>(url, 100, 100);
    EXPECT_TRUE(c->loaded());
    EXPECT_EQ(c->bitmap()->bitmapData(), cached); // the same pixels: nothing decoded
    EXPECT_EQ(c->width(), 100);
    // Loaded later through load(): "complete" within the call.
    auto d = image<NetBitImg>(url);
    // The total is a, b and d. The image c was made directly, without the counting listener, so it
    // adds nothing.
    EXPECT_EQ(completes, 3);
    EXPECT_EQ(d->bitmap()->bitmapData(), cached);
    EXPECT_EQ(c->loader()->src(), ""); // never asked to fetch
    EXPECT_EQ(d->loader()->src(), "");
    EXPECT_EQ(site.server.count("/pics/200x200.png?shared"), fetched);

    // reset rescales the one bitmap; a new address replaces it.
    d->reset(20, 10);
    EXPECT_EQ(d->numChildren(), 2);
    EXPECT_EQ(d->bitmap()->width(), 20);
    d->setSrc(site.url("/pics/400x200.png", "next"));
    // Five is the three completions so far, one from reset and one from the new address.
    waitFor(5);
    EXPECT_EQ(d->numChildren(), 2);
    // The size set by reset still holds for the new picture: the bitmap is shown 20 wide although
    // its data is 400 wide.
    EXPECT_EQ(d->bitmap()->width(), 20);
    EXPECT_EQ(d->bitmap()->bitmapData()->width(), 400);
}

TEST_F(Net, NetBitmapCachesForLaterImagesOrStaysEmptyAndSilentOnFailure) {
    const std::string url = site.url("/pics/400x200.png", "bitmap");
    int called = 0;
    auto bmp = engine::make<NetBitmap>(url, true, [&] { ++called; });
    ASSERT_TRUE(h.loop().waitUntil([&] { return called == 1; }));
    EXPECT_EQ(bmp->width(), 400);
    ASSERT_TRUE(BitFactory::hasBitmapData(url));
    const int fetched = site.server.count();
    auto img = image<NetBitImg>(url);
    EXPECT_TRUE(img->loaded());
    auto again = engine::make<NetBitmap>(url, false, [&] { ++called; });
    // The loop has not run since the constructor was entered, so the second call can only have
    // come from inside it.
    EXPECT_EQ(called, 2); // from the cache, within its construction
    EXPECT_EQ(again->bitmapData(), bmp->bitmapData());
    EXPECT_EQ(site.server.count(), fetched);

    fixtures::TraceCapture log;
    auto broken =
        engine::make<NetBitmap>(site.url("/pics/text.png", "bmp"), true, [&] { ++called; });
    // A failure does not run the callback, so the trace is the only sign to wait for; called stays
    // at 2.
    ASSERT_TRUE(h.loop().waitUntil([&] { return log.contains("NetBitmap加载出错."); }));
    EXPECT_EQ(broken->bitmapData(), nullptr);
    EXPECT_EQ(called, 2);
}

TEST_F(Net, ADisposedImageNeverCompletes) {
    auto img = image<NetImg>(site.url("/pics/200x200.png", "gone"));
    // Disposed before the loop has run, so the request is still under way when the image goes.
    img->dispose();
    // The server answers in order: once a later image has its picture, the first one's would
    // have arrived as well.
    auto later = engine::make<NetImg>(site.url("/pics/200x200.png", "later"));
    ASSERT_TRUE(h.loop().waitUntil([&] { return later->loaded(); }));
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(img->loaded());
}
