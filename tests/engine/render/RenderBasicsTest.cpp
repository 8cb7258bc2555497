/*
 * Renders a small stage frame by frame and reads the back buffer after each change: the first
 * frame shows a vector square and a bitmap, an idle frame draws nothing, a moved square uncovers
 * the background, and a write to the bitmap's data appears without touching the bitmap object.
 */
#include "engine/core/Loop.h"
#include "engine/display/Bitmap.h"
#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(RenderBasics, ShapesAndBitmapsReachTheBackBufferAndOnlyChangesAreRedrawn) {
    Loop loop(Loop::Time::Virtual);
    auto stage = make<Stage>(64, 48);
    stage->setColor(0x000000);
    auto box = make<Shape>();
    box->graphics().beginFill(0xff0000);
    box->graphics().drawRect(0, 0, 10, 10);
    box->setPosition(5, 5);
    stage->addChild(box);
    auto pixels = BitmapData::create(4, 4, true, 0xff00ff00);
    auto bmp = make<Bitmap>(pixels);
    bmp->setPosition(40, 30);
    stage->addChild(bmp);
    stage->renderFrame();
    EXPECT_EQ(stage->backBuffer()->getPixel32(7, 7), 0xffff0000u);
    EXPECT_EQ(stage->backBuffer()->getPixel32(41, 31), 0xff00ff00u);
    EXPECT_EQ(stage->backBuffer()->getPixel32(30, 20), 0xff000000u);

    stage->renderFrame();
    EXPECT_TRUE(stage->lastDrawn().empty());

    box->setX(20);
    stage->renderFrame();
    ASSERT_FALSE(stage->lastDrawn().empty());
    EXPECT_EQ(stage->backBuffer()->getPixel32(7, 7), 0xff000000u);
    EXPECT_EQ(stage->backBuffer()->getPixel32(22, 7), 0xffff0000u);
    // The square's old and new places lie within x 5 to 30, so no redrawn rectangle should reach
    // the bitmap at 40,30.
    for (auto& r : stage->lastDrawn())
        EXPECT_FALSE(r.contains(41, 31));

    pixels->setPixel32(0, 0, 0xff0000ff);
    stage->renderFrame();
    EXPECT_EQ(stage->backBuffer()->getPixel32(40, 30), 0xff0000ffu);
}
