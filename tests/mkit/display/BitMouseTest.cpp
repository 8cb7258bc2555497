#include "common/view/FF.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/MkitSetting.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

using namespace engine::skin;

namespace {
std::shared_ptr<SkinLibrary> loadTestLibrary() {
    auto lib = SkinLibrary::parse(fixtures::read(fixtures::dir() / "test.skin"), "test.skin");
    ClassSpace::application().add(lib);
    return lib;
}
} // namespace

TEST(BitMouse, PixelHitsAndThinning) {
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

    mkit::MkitSetting::bitMouseAccuracy = 3;
    std::vector<bool> enabled;
    stage->injectMouseMove(10.5, 10.5); // tested: opaque
    enabled.push_back(sprite->mouseEnabled());
    for (int i = 0; i < 4; ++i) {
        stage->injectMouseMove(13.5, 10.5); // transparent
        enabled.push_back(sprite->mouseEnabled());
    }
    // The decision stands for three more moves; the fifth move tests again.
    EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, true, false}));
}
