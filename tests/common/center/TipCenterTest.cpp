/*
 * Checks that the tip background keeps its borders fixed while its centre stretches to the size
 * that is set.
 */
#include "common/center/TipCenter.h"

#include "engine/core/Log.h"
#include "tests/common/view/tip/TipSkin.h"

#include <gtest/gtest.h>

using namespace common;

TEST(TipCenter, TheBackgroundsCentreAreaStartsAtTheOriginAndStretches) {
    tiptest::loadSkin();
    auto bg = TipCenter::getInstance()->createBackground();
    EXPECT_EQ(bg->rect(), (engine::Rectangle{10, 10, 20, 20}));
    EXPECT_EQ(bg->x(), -10.5);
    EXPECT_EQ(bg->y(), -10.5);
    bg->setWidth(100);
    bg->setHeight(30);
    // Width reads back the centre alone; the drawn height is 30 + 10 + 10 = 50.
    EXPECT_EQ(bg->width(), 100);
    auto drawn = bg->getBounds(bg.get());
    EXPECT_EQ(drawn.width, 120); // the fixed borders of 10 on each side
    EXPECT_EQ(drawn.height, 50);
    TipCenter::getInstance()->destory();
}
