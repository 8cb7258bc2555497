// A skin symbol made into a bitmap sprite by the asset factory answers the pointer by its pixels.
#include "common/view/FF.h"
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/display/BitMouseSprite.h"
#include "tests/support/TestSkin.h"

#include <gtest/gtest.h>

using namespace engine::skin;
using fixtures::loadTestLibrary;

TEST(BitMouse, PixelHitsDecideAtOnce) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    loadTestLibrary();
    auto stage = engine::make<engine::Stage>(50, 50);
    auto sprite = common::FF::getBMS("skin.Dot"); // 4 x 4: left half opaque, right transparent
    sprite->setPosition(10, 10);
    stage->addChild(sprite);
    EXPECT_TRUE(sprite->hitTestPoint(10.5, 10.5, true));
    EXPECT_FALSE(sprite->hitTestPoint(13.5, 10.5, true));
    EXPECT_TRUE(sprite->hitTestPoint(13.5, 10.5, false));
    EXPECT_FALSE(sprite->hitTestPoint(30, 30, false));
    sprite->minAlphaValue = 128;
    EXPECT_FALSE(sprite->hitTestPoint(10.5, 13.5, true)); // alpha 128
    EXPECT_TRUE(sprite->hitTestPoint(11.5, 13.5, true));  // alpha 129
    sprite->minAlphaValue = 0;

    // The pixel decides at once, on whichever move lands there, however few came before.
    for (auto [x, hit] : {std::pair{10.5, true}, {13.5, false}, {11.5, true}, {12.5, false}}) {
        stage->injectMouseMove(x, 10.5);
        EXPECT_EQ(stage->objectUnderPoint(x, 10.5) == sprite, hit) << x;
    }
}
