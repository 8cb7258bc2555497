// BitmapData pixel operations and drawing display objects into bitmaps.
#include "tests/support/PixelCheck.h"

#include "engine/display/Bitmap.h"
#include "engine/display/Filters.h"
#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

#include <gtest/gtest.h>

using namespace engine;
using testpx::hex;
using testpx::near;

TEST(BitmapDataPixels, ReadsAndWritesStraightColours) {
    // Alpha 0 keeps no colour, so 0x00abcdef reads back as 0, and an opaque bitmap forces alpha to
    // ff: 0x80123456 becomes 0xff123456. The comparison has a tolerance of 2 for rounding.
    struct Row {
        bool transparent;
        std::uint32_t written, read;
    } rows[] = {
        {true, 0xff123456, 0xff123456},  {true, 0x80ff0000, 0x80ff0000},
        {true, 0x00abcdef, 0},           {true, 0x40204080, 0x40204080},
        {false, 0x00ff0000, 0xffff0000}, {false, 0x80123456, 0xff123456},
    };
    for (auto& r : rows) {
        auto bd = BitmapData::create(4, 4, r.transparent, 0);
        bd->setPixel32(1, 2, r.written);
        EXPECT_TRUE(near(bd->getPixel32(1, 2), r.read, 2))
            << hex(r.written) << " -> " << hex(bd->getPixel32(1, 2));
        // The mirrored position must still hold the fill; it would not if x and y were swapped.
        EXPECT_EQ(bd->getPixel32(2, 1), r.transparent ? 0u : 0xff000000u);
    }
    auto bd = BitmapData::create(4, 4, true, 0);
    bd->setPixel32(-1, 0, 0xffffffff);
    // Column 4 is one past the end, where an unchecked write could land in the next row. The empty
    // opaqueBounds() shows that nothing was stored.
    bd->setPixel32(4, 0, 0xffffffff);
    EXPECT_EQ(bd->getPixel32(-1, 0), 0u);
    EXPECT_EQ(bd->opaqueBounds(), Rectangle{});
    bd->fillRect({2, 2, 10, 10}, 0xff00ff00); // clipped to the bitmap
    EXPECT_EQ(bd->getPixel32(3, 3), 0xff00ff00u);
    EXPECT_EQ(bd->getPixel32(1, 1), 0u);
    EXPECT_EQ(bd->opaqueBounds(), (Rectangle{2, 2, 2, 2}));
    EXPECT_FALSE(bd->opaque());
    // opaque() follows the pixels: this bitmap was created transparent, yet answers true once
    // every pixel has full alpha.
    bd->fillRect(bd->rect(), 0xff000000);
    EXPECT_TRUE(bd->opaque());
}

TEST(BitmapDataPixels, CopyPixelsClipsMergesAndCopiesWithinItself) {
    // Row 0 of `src`: x -> 0xff0000xx.
    auto src = BitmapData::create(8, 2, true, 0);
    for (int x = 0; x < 8; ++x)
        src->setPixel32(x, 0, 0xff000000u | std::uint32_t(x));
    src->setPixel32(0, 1, 0x80ffffff);

    auto dst = BitmapData::create(8, 2, true, 0xff0000ff);
    // The source columns run from -2 to 2 and land on 4 to 8. Columns 4 and 5 keep the blue, 6 and
    // 7 receive source columns 0 and 1, and 8 lies outside the target.
    dst->copyPixels(*src, {-2, 0, 5, 1}, {4, 0}); // the part left of the source is skipped
    EXPECT_EQ(hex(dst->getPixel32(5, 0)), hex(0xff0000ffu));
    EXPECT_EQ(hex(dst->getPixel32(6, 0)), hex(0xff000000u));
    EXPECT_EQ(hex(dst->getPixel32(7, 0)), hex(0xff000001u));

    // Merging blends by the source alpha: 128/255 of white plus the rest of blue gives red and
    // green 0x80 and blue 0xff.
    dst->copyPixels(*src, {0, 1, 1, 1}, {0, 1}, true); // half white over blue
    EXPECT_TRUE(near(dst->getPixel32(0, 1), 0xff8080ff, 1)) << hex(dst->getPixel32(0, 1));
    dst->copyPixels(*src, {0, 1, 1, 1}, {1, 1}); // replaced
    EXPECT_TRUE(near(dst->getPixel32(1, 1), 0x80ffffff, 1));

    // Overlapping copy within one bitmap: shift row 0 right by two.
    src->copyPixels(*src, {0, 0, 6, 1}, {2, 0});
    // A naive left-to-right copy would read columns it had already overwritten: column 4 would
    // receive 0 instead of 2.
    for (int x = 2; x < 8; ++x)
        EXPECT_EQ(src->getPixel32(x, 0), 0xff000000u | std::uint32_t(x - 2)) << x;

    auto copy = src->clone();
    src->setPixel32(7, 0, 0xffffffff);
    EXPECT_EQ(copy->getPixel32(7, 0), 0xff000005u);
    EXPECT_EQ(copy->getPixel32(0, 1), src->getPixel32(0, 1));
}

TEST(BitmapDataPixels, WritesAndDisposalRedrawTheBitmapsShowingThem) {
    auto stage = make<Stage>(20, 20);
    stage->setColor(0x000000);
    auto bd = BitmapData::create(4, 4, true, 0xffff0000);
    auto bmp = make<Bitmap>(bd);
    bmp->setPosition(2, 2);
    stage->addChild(bmp);
    // This frame uses up the redraw caused by adding the bitmap, so an empty lastDrawn() later
    // speaks only of the locked writes.
    stage->renderFrame();
    EXPECT_EQ(stage->backBuffer()->getPixel32(3, 3), 0xffff0000u);

    bd->lock();
    bd->setPixel32(1, 1, 0xff00ff00);
    bd->fillRect({2, 2, 2, 2}, 0xff0000ff);
    stage->renderFrame();
    EXPECT_TRUE(stage->lastDrawn().empty()) << "locked pixels do not redraw";
    bd->unlock();
    stage->renderFrame();
    // The bitmap stands at (2, 2), so stage pixel (3, 3) shows its pixel (1, 1) and (5, 5) its (3,
    // 3).
    EXPECT_EQ(stage->backBuffer()->getPixel32(3, 3), 0xff00ff00u);
    EXPECT_EQ(stage->backBuffer()->getPixel32(5, 5), 0xff0000ffu);

    // Raw writes through data() show once changed() is called (also on a new, clear image).
    auto raw = BitmapData::create(3, 3, true, 0);
    // Rows are stride() elements apart, so index stride() + i is row 1, column i.
    for (int i = 0; i < 3; ++i)
        raw->data()[raw->stride() + i] = 0xff00ffff;
    raw->changed();
    auto rawBmp = make<Bitmap>(raw);
    rawBmp->setPosition(10, 10);
    stage->addChild(rawBmp);
    stage->renderFrame();
    EXPECT_EQ(hex(stage->backBuffer()->getPixel32(11, 11)), hex(0xff00ffffu));

    bd->dispose();
    EXPECT_TRUE(bd->disposed());
    EXPECT_EQ(bd->getPixel32(0, 0), 0u);
    stage->renderFrame();
    // The disposed bitmap is still on the stage but paints nothing, leaving the black background.
    EXPECT_EQ(stage->backBuffer()->getPixel32(3, 3), 0xff000000u);
    EXPECT_THROW(bd->clone(), std::logic_error);
}

TEST(BitmapDataDraw, DrawsTheSubtreeWithTheGivenMatrixInsteadOfItsOwnPlacement) {
    auto source = make<Sprite>();
    source->setPosition(100, 100);                              // ignored by draw()
    source->setAlpha(0.2);                                      // ignored
    source->setFilters({std::make_shared<BlurFilter>(20, 20)}); // ignored
    auto solid = make<Shape>();
    solid->graphics().beginFill(0xff0000);
    solid->graphics().drawRect(0, 0, 10, 10);
    solid->setPosition(2, 2);
    source->addChild(solid);
    auto faded = make<Shape>();
    faded->graphics().beginFill(0x0000ff);
    faded->graphics().drawRect(0, 0, 4, 4);
    faded->setPosition(20, 2);
    faded->setAlpha(0.5); // a descendant's alpha applies
    faded->setFilters({std::make_shared<GlowFilter>(0x00ff00, 1, 4, 4, 4)}); // and its filters
    source->addChild(faded);

    auto img = BitmapData::create(40, 20, true, 0);
    // With the shift of 5 the red square covers x 7 to 17 and the faded one 25 to 29. Pixel 6 is
    // thus just outside the red, and 24 just outside the faded square, where only its glow can
    // reach.
    img->draw(*source, Matrix::translation(5, 0));
    EXPECT_EQ(hex(img->getPixel32(8, 5)), hex(0xffff0000u));
    EXPECT_EQ(img->getPixel32(6, 5), 0u);
    EXPECT_TRUE(near(img->getPixel32(26, 4), 0x800000ff, 2)) << hex(img->getPixel32(26, 4));
    std::uint32_t glow = img->getPixel32(24, 4);
    EXPECT_GT(glow >> 24, 0u) << "the glow reaches outside the faded square";
    EXPECT_EQ(glow & 0xff00ff, 0u) << hex(glow);

    // A colour transform for the whole, a scale, and a clip.
    auto tinted = BitmapData::create(40, 20, true, 0xff000000);
    ColorTransform white = ColorTransform::tint(0xffffff, 1);
    // Doubled in x, the red square covers 4 to 24, so x = 15 would be painted too; the clip ends
    // at 10 and leaves the black there.
    tinted->draw(*source, Matrix::scaling(2, 1), white, Rectangle{0, 0, 10, 20});
    EXPECT_EQ(hex(tinted->getPixel32(5, 5)), hex(0xffffffffu));
    EXPECT_EQ(hex(tinted->getPixel32(15, 5)), hex(0xff000000u)) << "outside the clip";
}
