// Odd sizes and coordinates: NaN, infinities, huge values, 1x1 bitmaps. Nothing may read or write
// outside the pixels, and the result must be what a sane caller would expect.
#include "engine/core/Loop.h"
#include "engine/display/Bitmap.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Shape.h"
#include "engine/display/Stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(OddInput, FillRectWithNonFiniteSidesFillsNothing) {
    const Rectangle cases[] = {
        {0, 0, kNaN, 3}, {0, 0, 3, kNaN}, {kNaN, 0, 3, 3}, {0, kNaN, 3, 3}, {-kInf, 0, kInf, 3},
    };
    for (const auto& r : cases) {
        auto bd = BitmapData::create(4, 4, true, 0);
        bd->fillRect(r, 0xffff0000);
        EXPECT_EQ(bd->opaqueBounds(), Rectangle{})
            << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
    // An infinite rectangle that is well formed covers the bitmap.
    auto bd = BitmapData::create(1, 1, true, 0);
    bd->fillRect({-kInf, -kInf, kInf, kInf}, 0xff00ff00);
    EXPECT_EQ(bd->getPixel32(0, 0), 0u); // -inf + inf has no right edge
    bd->fillRect({0, 0, kInf, kInf}, 0xff00ff00);
    EXPECT_EQ(bd->getPixel32(0, 0), 0xff00ff00u);
}

TEST(OddInput, NonFiniteRectanglesAreEmpty) {
    EXPECT_TRUE((Rectangle{0, 0, kNaN, 1}.isEmpty()));
    EXPECT_TRUE((Rectangle{0, 0, 1, kNaN}.isEmpty()));
    EXPECT_FALSE((Rectangle{0, 0, 1, 1}.isEmpty()));
    Rectangle r{1, 1, 2, 2};
    EXPECT_EQ(r.united({0, 0, kNaN, 5}), r);
    EXPECT_TRUE((Rectangle{kNaN, 0, 2, 2}.pixelAligned().isEmpty()));
}

// A transform with NaN or infinite parts is refused like a NaN x or scale; the object stays where
// it was and is still drawn.
TEST(OddInput, NonFiniteMatrixIsIgnored) {
    Loop loop{Loop::Time::Virtual};
    auto stage = make<Stage>(20, 20);
    auto s = make<Shape>();
    s->graphics().beginFill(0xff0000);
    s->graphics().drawRect(0, 0, 10, 10);
    stage->addChild(s);
    s->setPosition(5, 5);
    stage->renderFrame();
    const Matrix bad[] = {{kNaN, 0, 0, 1, 0, 0}, {1, 0, 0, 1, kInf, 0}, {1, kNaN, 0, 1, 0, 0}};
    for (const auto& m : bad) {
        s->setMatrix(m);
        EXPECT_EQ(s->matrix(), Matrix::translation(5, 5));
        EXPECT_EQ(s->x(), 5);
        stage->renderFrame();
        EXPECT_EQ(stage->backBuffer()->getPixel32(8, 8), 0xffff0000u);
    }
}

// Far-away or non-finite rectangles and points copy nothing instead of overflowing the clipping
// arithmetic; a sane copy next to them still works.
TEST(OddInput, CopyPixelsWithHugeCoordinates) {
    auto src = BitmapData::create(2, 2, true, 0xff0000ff);
    struct Case {
        Rectangle r;
        Point at;
    };
    const Case cases[] = {
        {{-1e300, 0, 2, 2}, {0, 0}},   {{0, 0, 2, 2}, {-1e300, 0}},  {{0, 0, 1e300, 1e300}, {0, 0}},
        {{0, -1e19, 2, 1e19}, {0, 0}}, {{kNaN, 0, 2, 2}, {0, 0}},    {{0, 0, 2, 2}, {kNaN, kInf}},
        {{-kInf, 0, kInf, 2}, {0, 0}}, {{0, 0, 2, 2}, {1e19, 1e19}},
    };
    for (const auto& c : cases) {
        auto dst = BitmapData::create(1, 1, true, 0);
        dst->copyPixels(*src, c.r, c.at);
        dst->copyPixels(*dst, c.r, c.at, true);
    }
    auto dst = BitmapData::create(1, 1, true, 0);
    dst->copyPixels(*src, {0, 0, 1e300, 1e300}, {0, 0});
    EXPECT_EQ(dst->getPixel32(0, 0), 0xff0000ffu);
}
