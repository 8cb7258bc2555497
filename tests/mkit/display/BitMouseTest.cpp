#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"
#include "mkit/display/BitMouseMovieClip.h"
#include "mkit/display/struct/BitFrame.h"

#include <gtest/gtest.h>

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
        character->setPosition(10, 10);
        stage->addChild(character);
    }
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

TYPED_TEST(BitMouseKinds, EveryPointerEventIsDecidedByThePixelAtItsOwnPoint) {
    auto& stage = *this->stage;
    auto character = this->character;
    // Beneath the character, a backdrop that takes what the clear pixels let through.
    auto backdrop = engine::make<engine::Sprite>();
    backdrop->graphics().beginFill(0x202020);
    backdrop->graphics().drawRect(0, 0, 50, 50);
    stage.addChildAt(backdrop, 0);
    std::vector<std::string> seen;
    auto note = [&seen](const char* who) {
        return
            [&seen, who](engine::Event& e) { seen.push_back(std::string(who) + " " + e.type()); };
    };
    for (auto* type : {engine::MouseEvent::ROLL_OVER, engine::MouseEvent::ROLL_OUT,
                       engine::MouseEvent::MOUSE_DOWN, engine::MouseEvent::CLICK}) {
        character->addEventListener(type, note("character"));
        backdrop->addEventListener(type, note("backdrop"));
    }
    // Resting on a clear pixel for a while, then one jump onto an opaque one: over at once.
    for (int i = 0; i < 6; ++i)
        stage.injectMouseMove(13.5, 11.5 + i * 0.1);
    EXPECT_EQ(seen, (std::vector<std::string>{"backdrop rollOver"}));
    seen.clear();
    stage.injectMouseMove(11.5, 12.5);
    EXPECT_EQ(seen, (std::vector<std::string>{"backdrop rollOut", "character rollOver"}));
    seen.clear();
    // A tap presses where the pointer was not: decided at its own point, press and release.
    stage.injectMouseDown(13.5, 12.5);
    stage.injectMouseUp(13.5, 12.5);
    stage.injectMouseDown(10.5, 10.5);
    stage.injectMouseUp(10.5, 10.5);
    EXPECT_EQ(seen, (std::vector<std::string>{"character rollOut", "backdrop rollOver",
                                              "backdrop mouseDown", "backdrop click",
                                              "backdrop rollOut", "character rollOver",
                                              "character mouseDown", "character click"}));
    // Nothing listens to every move, and the owner's switches stay as the owner set them.
    EXPECT_FALSE(stage.hasEventListener(engine::MouseEvent::MOUSE_MOVE));
    EXPECT_TRUE(character->mouseEnabled());
    character->setMouseEnabled(false);
    character->setMouseChildren(false);
    stage.injectMouseMove(11.5, 12.5);
    EXPECT_EQ(stage.objectUnderPoint(11.5, 12.5), backdrop);
    EXPECT_FALSE(character->mouseEnabled());

    // The stage may go first: a character outlives it and takes the mouse on a new one.
    character->setMouseEnabled(true);
    character->setMouseChildren(true);
    this->stage.reset();
    auto next = engine::make<engine::Stage>(50, 50);
    next->addChild(character);
    EXPECT_NE(next->objectUnderPoint(13.5, 10.5), character);
    EXPECT_EQ(next->objectUnderPoint(10.5, 10.5), character);
}
