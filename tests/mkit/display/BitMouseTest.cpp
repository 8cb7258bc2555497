#include "common/view/FF.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/MkitSetting.h"
#include "mkit/display/BitMouseMovieClip.h"
#include "mkit/display/struct/BitFrame.h"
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

namespace {
// 4 x 4 pixels: the left half opaque, the right half clear.
std::shared_ptr<engine::BitmapData> halfOpaque() {
    auto data = engine::BitmapData::create(4, 4, true, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            data->setPixel32(x, y, 0xff00ff00u);
    return data;
}

template <class T> std::shared_ptr<T> makeCharacter();
template <> std::shared_ptr<mkit::BitMouseSprite> makeCharacter() {
    return engine::make<mkit::BitMouseSprite>(engine::make<engine::Bitmap>(halfOpaque()));
}
template <> std::shared_ptr<mkit::BitMouseMovieClip> makeCharacter() {
    auto frames = std::make_shared<mkit::FrameCollector>("", 1);
    frames->set(0, std::make_shared<mkit::BitFrame>(halfOpaque(), 0, 0));
    return engine::make<mkit::BitMouseMovieClip>(frames);
}

template <class T> struct BitMouseKinds : ::testing::Test {
    engine::Loop loop{engine::Loop::Time::Virtual};
    std::shared_ptr<engine::Stage> stage = engine::make<engine::Stage>(50, 50);
    std::shared_ptr<T> character = makeCharacter<T>();
    void SetUp() override {
        mkit::MkitSetting::bitMouseAccuracy = 0; // every move tests
        character->setPosition(10, 10);
        stage->addChild(character);
    }
    void TearDown() override { mkit::MkitSetting::bitMouseAccuracy = 3; }
};
using Kinds = ::testing::Types<mkit::BitMouseSprite, mkit::BitMouseMovieClip>;
TYPED_TEST_SUITE(BitMouseKinds, Kinds);
} // namespace

TYPED_TEST(BitMouseKinds, ThePixelTestHoldsThroughABaseReference) {
    const engine::DisplayObject& base = *this->character;
    EXPECT_TRUE(base.hitTestPoint(11.5, 12.5, true));
    EXPECT_FALSE(base.hitTestPoint(13.5, 12.5, true)); // clear pixel
    EXPECT_FALSE(base.hitTestPoint(9.5, 12.5, true));  // left of the picture, not pixel 0
    EXPECT_TRUE(base.hitTestPoint(13.5, 12.5, false)); // the box test ignores pixels
}

TYPED_TEST(BitMouseKinds, MovesSwitchInputUntilDisposalAndTheStageIsHeldWeakly) {
    auto& c = *this->character;
    auto& stage = *this->stage;
    stage.injectMouseMove(13.5, 12.5);
    EXPECT_FALSE(c.mouseEnabled());
    stage.injectMouseMove(11.5, 12.5);
    EXPECT_TRUE(c.mouseEnabled());
    EXPECT_TRUE(stage.hasEventListener(engine::MouseEvent::MOUSE_MOVE));

    this->character->dispose();
    EXPECT_FALSE(stage.hasEventListener(engine::MouseEvent::MOUSE_MOVE));
    stage.injectMouseMove(13.5, 12.5);
    EXPECT_TRUE(c.mouseEnabled()); // nothing listens any more

    // The stage may go first: a character outlives it safely and comes to a new one; one that
    // goes first takes its listener along.
    auto other = makeCharacter<TypeParam>();
    this->stage->addChild(other);
    this->stage.reset();
    auto next = engine::make<engine::Stage>(50, 50);
    next->addChild(other);
    next->injectMouseMove(3.5, 0.5);
    EXPECT_FALSE(other->mouseEnabled());
    next->removeChild(other);
    EXPECT_FALSE(next->hasEventListener(engine::MouseEvent::MOUSE_MOVE));
    next->addChild(other);
    other.reset();
    next->removeChildren();
    EXPECT_FALSE(next->hasEventListener(engine::MouseEvent::MOUSE_MOVE));
}
