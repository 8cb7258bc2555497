/*
 * Checks a nine-cell frame by drawing its grid into a bitmap and reading pixels back. The
 * component's width and height are the inner size, while the drawing from grid() is larger by the
 * borders, so the tests set one and check the other. They cover several sizes, a comparison with
 * the skin itself, a scaled placement, and the edge cases of a size below the borders, a skin with
 * no grid and a disposed drawing.
 */
#include "mkit/ui/controls/Mo9Grid.h"
#include "UiFixtures.h"
#include "engine/core/Log.h"
#include "engine/platform/headless/Harness.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

using mkit::Mo9Grid;

namespace {
// All have full alpha, because getPixel32 returns the alpha too. WHITE is the background pixelsOf
// starts from, so a probe expecting it checks that nothing was drawn there.
constexpr std::uint32_t RED = 0xffff0000, GREEN = 0xff00ff00, BLUE = 0xff0000ff,
                        YELLOW = 0xffffff00, WHITE = 0xffffffff;

// The frame's drawing as pixels.
std::shared_ptr<engine::BitmapData> pixelsOf(const mkit::Scale9Grid& g) {
    auto bmp = engine::BitmapData::create(160, 80, true, 0xffffffff);
    bmp->draw(g);
    return bmp;
}
} // namespace

// skin.test.Frame: 30 x 20, grid (5, 5)-(25, 15); red corners, green top and bottom edges,
// yellow left and right edges, blue centre.
TEST(Mo9Grid, CellsAtSeveralSizes) {
    engine::headless::Harness h;
    auto frame = engine::make<Mo9Grid>(uitest::clip("skin.test.Frame"));
    ASSERT_TRUE(frame->grid());
    EXPECT_EQ(frame->rect(), (engine::Rectangle{5, 5, 20, 10}));
    // Each border is both sides together: 30 - 20 across and 20 - 10 down. The inner width below
    // is thus 30 - 10 = 20.
    EXPECT_DOUBLE_EQ(frame->borderWidth(), 10);
    EXPECT_DOUBLE_EQ(frame->borderHeight(), 10);
    EXPECT_DOUBLE_EQ(frame->width(), 20); // placed at its own size
    EXPECT_EQ(frame->numChildren(), 1);   // the drawing only, not the skin

    // Corners stay 5 x 5 while the rest stretches. An inner 100 x 40 draws 110 x 50, with the
    // right corners at x 105 to 109. An inner 2 x 30 draws 12 x 40, which leaves only columns 5
    // and 6 between the corners and makes x 12 the first one outside.
    struct Size {
        double w, h; // inner
        struct Probe {
            int x, y;
            std::uint32_t colour;
        } probes[8];
    } sizes[] = {
        {20,
         10,
         {{0, 0, RED},
          {4, 4, RED},
          {5, 0, GREEN},
          {24, 4, GREEN},
          {25, 0, RED},
          {0, 5, YELLOW},
          {15, 10, BLUE},
          {30, 0, WHITE}}},
        {100,
         40,
         {{0, 0, RED},
          {4, 4, RED},
          {5, 4, GREEN},
          {104, 0, GREEN},
          {105, 0, RED},
          {109, 49, RED},
          {0, 44, YELLOW},
          {60, 25, BLUE}}},
        {2,
         30,
         {{0, 0, RED},
          {5, 0, GREEN},
          {6, 0, GREEN},
          {7, 0, RED},
          {11, 39, RED},
          {0, 20, YELLOW},
          {6, 20, BLUE},
          {12, 0, WHITE}}},
    };
    for (auto& s : sizes) {
        frame->setWidth(s.w);
        frame->setHeight(s.h);
        EXPECT_DOUBLE_EQ(frame->width(), s.w);
        EXPECT_DOUBLE_EQ(frame->height(), s.h);
        EXPECT_DOUBLE_EQ(frame->grid()->width(), s.w + 10);
        auto px = pixelsOf(*frame->grid());
        for (auto& p : s.probes)
            EXPECT_EQ(px->getPixel32(p.x, p.y), p.colour)
                << s.w << "x" << s.h << " at " << p.x << "," << p.y;
    }

    // The width it has already: no redraw.
    int draws = frame->grid()->drawCount();
    frame->setWidth(2);
    // The grid takes the outer size, and 12 x 40 is what it has from the inner 2 x 30, so this
    // must not redraw either.
    frame->grid()->setSize(12, 40);
    EXPECT_EQ(frame->grid()->drawCount(), draws);
    frame->setWidth(3);
    EXPECT_EQ(frame->grid()->drawCount(), draws + 1);
}

TEST(Mo9Grid, ItsOwnSizeIsTheSkinPixelForPixel) {
    engine::headless::Harness h;
    auto skin = uitest::clip("skin.test.Frame");
    // Both bitmaps start from the same transparent background, so pixels that neither drawing
    // covers compare equal. The skin is drawn before the frame is built from it, to record it as
    // it came.
    auto expected = engine::BitmapData::create(30, 20, true, 0x00ffffff);
    expected->draw(*skin);
    auto frame = engine::make<Mo9Grid>(skin);
    auto got = engine::BitmapData::create(30, 20, true, 0x00ffffff);
    got->draw(*frame->grid());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(got->getPixel32(x, y), expected->getPixel32(x, y)) << x << "," << y;
}

TEST(Mo9Grid, PlacedAsAPartAtTwiceItsSize) {
    engine::headless::Harness h;
    auto outer = engine::make<engine::Sprite>();
    auto skin = outer->addChild(uitest::clip("skin.test.Frame"));
    skin->setMatrix({2, 0, 0, 2, 7, 9});
    auto frame = engine::make<Mo9Grid>(skin);
    // Scaling by 2 turns 30 x 20 into 60 x 40, but the borders stay at 10, not 20, so the inner
    // width is 60 - 10 = 50.
    EXPECT_DOUBLE_EQ(frame->grid()->width(), 60); // the drawing at the placed size, unscaled
    EXPECT_DOUBLE_EQ(frame->grid()->height(), 40);
    EXPECT_DOUBLE_EQ(frame->width(), 50);
    EXPECT_EQ(frame->parent(), outer.get());
}

TEST(Mo9Grid, SmallerThanItsBordersOrWithoutAGrid) {
    engine::headless::Harness h;
    fixtures::TraceCapture log;
    auto frame = engine::make<Mo9Grid>(uitest::clip("skin.test.Frame"));
    // The inner size may be negative: -6 + 10 leaves 4, less than the 10 that two corners need.
    frame->setWidth(-6); // 4 wide: only the corners, overlapping
    auto px = pixelsOf(*frame->grid());
    EXPECT_EQ(px->getPixel32(0, 0), RED);
    EXPECT_EQ(px->getPixel32(3, 0), RED);

    auto plain = engine::make<Mo9Grid>(uitest::clip("skin.test.Button")); // no grid
    EXPECT_TRUE(log.contains("皮肤没有九宫格 skin.test.Button"));
    // With no grid the whole skin counts as the centre and the borders are 0, so an inner width of
    // 160 is also the width of the drawing.
    EXPECT_EQ(plain->rect(), (engine::Rectangle{0, 0, 80, 24}));
    plain->setWidth(160);
    EXPECT_DOUBLE_EQ(plain->grid()->width(), 160);

    frame->grid()->dispose();
    EXPECT_DOUBLE_EQ(frame->grid()->width(), 0);
    // No check follows; the call only has to return without failing.
    frame->grid()->setSize(40, 40); // nothing left to draw from
}
