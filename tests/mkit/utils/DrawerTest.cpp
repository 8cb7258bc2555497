#include "mkit/utils/Drawer.h"

#include "engine/display/Sprite.h"

#include <gtest/gtest.h>

using namespace mkit;

TEST(Drawer, ScaleInBoxShrinksKeepingTheAspectAndNeverGrows) {
    struct Case {
        double w, h, boxW, boxH, ew, eh;
    } cases[] = {
        {50, 300, 100, 100, 100.0 / 6, 100}, // only the height rule
        {400, 200, 94, 94, 94, 47},          // only the width rule
        {400, 800, 100, 100, 50, 100},       // both
        {30, 20, 100, 100, 30, 20},          // fits: untouched
    };
    for (auto& c : cases) {
        auto s = engine::make<engine::Sprite>();
        s->graphics().beginFill(0);
        s->graphics().drawRect(0, 0, c.w, c.h);
        Drawer::scaleInBox(*s, c.boxW, c.boxH);
        EXPECT_NEAR(s->width(), c.ew, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(s->height(), c.eh, 1e-9) << c.w << "x" << c.h;
    }
}

TEST(Drawer, TinyImageCoversTheBoxCentredAndCropped) {
    // 400 x 200: a red quarter, a green half, a blue quarter.
    auto src = engine::BitmapData::create(400, 200, true, 0xff00ff00);
    src->fillRect({0, 0, 100, 200}, 0xffff0000);
    src->fillRect({300, 0, 100, 200}, 0xff0000ff);
    auto tiny = Drawer::createTinyImg(src, 100, 100);
    ASSERT_EQ(tiny->width(), 100);
    EXPECT_FALSE(tiny->transparent());
    for (int x : {2, 50, 97})
        EXPECT_EQ(tiny->getPixel(x, 50), 0x00ff00u) << x; // the middle half remains
    // A source smaller than the box keeps its size, centred on white.
    auto small = engine::BitmapData::create(40, 20, true, 0xff000000);
    auto framed = Drawer::createTinyImg(small, 100, 100);
    EXPECT_EQ(framed->getPixel(50, 50), 0x000000u);
    EXPECT_EQ(framed->getPixel(5, 5), 0xffffffu);
    EXPECT_EQ(framed->getPixel(29, 50), 0xffffffu);
    EXPECT_EQ(framed->getPixel(31, 50), 0x000000u);
}
