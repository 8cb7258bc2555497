/*
 * Exercises a sprite that records its listeners, follows the mouse and cleans up after itself.
 * Listener records let one call remove registrations of both phases. Dragging depends on being on
 * a stage, since the moves come from there, and positions are converted to the parent's
 * coordinates. Disposal brings these together: it has to end listeners, tween and drag as well as
 * leave the parent. Each case gets a new virtual loop and stage from the fixture.
 */
#include "mkit/display/MoSprite.h"
#include "engine/core/Loop.h"
#include "engine/display/Shape.h"
#include "engine/display/Stage.h"
#include "engine/tween/Tween.h"
#include "mkit/utils/Searcher.h"

#include <gtest/gtest.h>

using namespace mkit;

namespace {
struct World : ::testing::Test {
    engine::Loop loop{engine::Loop::Time::Virtual};
    std::shared_ptr<engine::Stage> stage = engine::make<engine::Stage>(400, 300);
};

// Leaves its parent while being disposed, so the parent's child list changes during the parent's
// own disposal.
class Disposable : public engine::Sprite, public IDispose {
public:
    int disposed = 0;
    void dispose() override {
        ++disposed;
        removeFromParent();
    }
};
} // namespace

TEST_F(World, RemoveAllEventListenerDropsCaptureAndBubbleListenersOnce) {
    auto s = engine::make<MoSprite>();
    stage->addChild(s);
    auto child = s->addChild(engine::make<engine::Sprite>());
    int calls = 0;
    MoSprite::Listener fn = [&](engine::Event&) { ++calls; };
    s->addEventListener("ping", fn);
    s->addEventListener("ping", fn, true); // same pair: one record
    s->addEventListener("pong", fn, true);
    // A record is keyed by type and listener, not by phase: ping in both phases counts once, pong
    // once.
    EXPECT_EQ(s->recordedListeners(), 2u);
    s->removeAllEventListener();
    s->removeAllEventListener();
    EXPECT_EQ(s->recordedListeners(), 0u);
    engine::Event ping("ping", true), pong("pong", true);
    // Sent from the child, because a capture listener on the parent runs only for events aimed at
    // a descendant.
    child->dispatchEvent(ping);
    child->dispatchEvent(pong);
    s->dispatchEvent(ping);
    EXPECT_EQ(calls, 0);
}

TEST_F(World, RemovingWithoutCaptureDeletesTheRecordOfBothPhases) {
    auto s = engine::make<MoSprite>();
    auto child = s->addChild(engine::make<engine::Sprite>());
    int calls = 0;
    MoSprite::Listener fn = [&](engine::Event&) { ++calls; };
    s->addEventListener("ping", fn, true);
    s->addEventListener("ping", fn);
    s->removeEventListener("ping", fn);
    EXPECT_EQ(s->recordedListeners(), 0u);
    // The record was the only trace of the capture registration, so with it gone this call finds
    // nothing to remove.
    s->removeAllEventListener(); // no longer sees the capture registration
    engine::Event ping("ping", true);
    child->dispatchEvent(ping);
    EXPECT_EQ(calls, 1); // the capture listener is still there

    // The typed form goes through the record too.
    engine::Callback<engine::MouseEvent&> typed = [&](engine::MouseEvent&) { ++calls; };
    s->addEventListener<engine::MouseEvent>("m", typed);
    EXPECT_EQ(s->recordedListeners(), 1u);
    s->removeEventListener<engine::MouseEvent>("m", typed);
    EXPECT_EQ(s->recordedListeners(), 0u);
    EXPECT_FALSE(s->hasEventListener("m"));
}

TEST_F(World, DragFollowsTheMouseWithOffsetsAndBounds) {
    auto holder = engine::make<engine::Sprite>();
    holder->setPosition(100, 50);
    stage->addChild(holder);
    auto s = engine::make<MoSprite>();
    holder->addChild(s);
    struct Case {
        bool lockCenter;
        int lx, ly;
        // The holder sits at (100, 50), so the mouse ends at (120, 110) in its coordinates. A
        // nonzero offset is counted from the mouse and replaces the grab distance: 120 + 5 = 125,
        // not 110 + 5.
        double ex, ey; // position after the mouse went from (120,60) to (220,160)
    } cases[] = {
        {false, 0, 0, 110, 110}, // grabbed 10 px right of its origin: that point stays put
        {true, 0, 0, 120, 110},  // origin snaps to the mouse
        {false, 5, 0, 125, 110}, // 5 px right of the mouse
    };
    for (auto& c : cases) {
        // Each case starts from the same place, since the previous one left the sprite moved.
        s->moveTo(10, 10);
        stage->injectMouseMove(120, 60); // (20, 10) in the holder
        s->startMoveDrag(c.lockCenter, std::nullopt, c.lx, c.ly);
        stage->injectMouseMove(220, 160);
        EXPECT_EQ(s->x(), c.ex);
        EXPECT_EQ(s->y(), c.ey);
        s->stopMoveDrag();
        stage->injectMouseMove(300, 200);
        EXPECT_EQ(s->x(), c.ex);
    }
    s->startMoveDrag(true, engine::Rectangle{10, 20, 100, 50});
    stage->injectMouseMove(399, 299);
    // The bounds limit the sprite's position in the holder: x from 10 to 10 + 100, y from 20 to 20
    // + 50. The mouse at (299, 249) there is cut to (110, 70).
    EXPECT_EQ(s->x(), 110);
    EXPECT_EQ(s->y(), 70);
    stage->injectMouseMove(0, 0);
    EXPECT_EQ(s->x(), 10);
    EXPECT_EQ(s->y(), 20);
    // Off the stage the drag waits; back on it, it resumes.
    holder->removeChild(s);
    stage->injectMouseMove(150, 100);
    EXPECT_EQ(s->x(), 10);
    s->stopMoveDrag(); // ignored off the stage
    holder->addChild(s);
    stage->injectMouseMove(160, 110);
    // The drag survived both the removal and the ignored stop, so the sprite snaps to 160 - 100
    // and 110 - 50, inside the bounds.
    EXPECT_EQ(s->x(), 60);
    EXPECT_EQ(s->y(), 60);
    s.reset(); // the stage listener does not keep a dead object
    // The holder was the other owner, so the sprite dies here in mid-drag, and the next move must
    // cope with that.
    holder->removeChildren();
    stage->injectMouseMove(10, 10);
}

TEST_F(World, DisposeTearsOutAndDisposesDisposableChildrenOnly) {
    auto s = engine::make<MoSprite>();
    stage->addChild(s);
    auto d1 = engine::make<Disposable>(), d2 = engine::make<Disposable>();
    auto plain = engine::make<engine::Sprite>();
    s->addChild(d1);
    s->addChild(plain);
    // The plain child sits between the two disposable ones, so a walk that loses its place when
    // the first leaves would miss the last.
    s->addChild(d2);
    int calls = 0;
    s->addEventListener("ping", [&](engine::Event&) { ++calls; });
    s->moveTo(0, 0);
    engine::Tween::to(s, {{"x", 100}}, 1000);
    // Needs the stage, so it comes before dispose, which must end this drag and the running tween.
    s->startMoveDrag();
    s->dispose();
    EXPECT_EQ(s->parent(), nullptr);
    EXPECT_EQ(d1->disposed, 1);
    EXPECT_EQ(d2->disposed, 1);
    ASSERT_EQ(s->numChildren(), 1);
    EXPECT_EQ(s->getChildAt(0), plain);
    engine::Event ping("ping");
    s->dispatchEvent(ping);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(engine::Tween::isTweening(s.get()));
    EXPECT_FALSE(s->dragging());

    // Without a parent too.
    auto lone = engine::make<MoSprite>();
    auto d3 = engine::make<Disposable>();
    lone->addChild(d3);
    lone->dispose();
    EXPECT_EQ(d3->disposed, 1);
    EXPECT_EQ(lone->numChildren(), 0);
}

TEST_F(World, MovesAndStagePresence) {
    auto s = engine::make<MoSprite>();
    s->moveTo(5, 6);
    s->move(1, -1);
    EXPECT_EQ(s->x(), 6);
    EXPECT_EQ(s->y(), 5);
    s->moveToGlobal(100, 100);
    // Off the stage moveToGlobal changes nothing, so x is still 5 + 1.
    EXPECT_EQ(s->x(), 6);
    EXPECT_FALSE(s->inStage());
    s->startMoveDrag(); // ignored off the stage
    EXPECT_FALSE(s->dragging());
    stage->addChild(s);
    EXPECT_TRUE(s->inStage());
}
