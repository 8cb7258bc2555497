/*
 * Plays tweens on a sprite in a loop with virtual time, so advance() covers hundreds of
 * milliseconds without waiting. The tests start tweens, advance into or past their durations, then
 * read back the properties, the callback counts and what is still running. No tween is handed the
 * loop, so the fixture holds it for the whole test.
 */
#include "engine/tween/Tween.h"
#include "engine/core/Loop.h"
#include "engine/display/Sprite.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
struct Tweens : ::testing::Test {
    Loop loop{Loop::Time::Virtual};
    std::shared_ptr<Sprite> obj = make<Sprite>();
    Tweens() {
        obj->graphics().beginFill(0);
        obj->graphics().drawRect(0, 0, 10, 10);
    }
};
} // namespace

TEST_F(Tweens, MovesToTheTargetsWithTheEaseAndEndsExactly) {
    int completed = 0;
    Tween::to(obj, {{"alpha", 0}, {"x", 100}}, 300,
              {.ease = Easing::linear, .onComplete = [&] { ++completed; }});
    obj->setY(0);
    auto eased = Tween::to(obj, {{"y", 100}}, 300); // default: ease-out
    // Half of 300 ms: linear alpha has gone from 1 to 0.5 and x from 0 to 50. The tolerances allow
    // about 18 ms of stepping.
    loop.advance(150);
    EXPECT_NEAR(obj->alpha(), 0.5, 0.06);
    EXPECT_NEAR(obj->x(), 50, 6);
    EXPECT_GT(obj->y(), 60); // ahead of linear halfway
    EXPECT_TRUE(Tween::isTweening(obj.get(), "alpha"));
    // Now at 350 ms, past the end, so the targets must be met exactly, not nearly.
    loop.advance(200);
    EXPECT_EQ(obj->alpha(), 0);
    EXPECT_EQ(obj->x(), 100);
    EXPECT_EQ(obj->y(), 100);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(Tween::isTweening(obj.get()));
    EXPECT_FALSE(eased->running());
    loop.advance(500);
    EXPECT_EQ(completed, 1);
}

TEST_F(Tweens, ANewTweenOfAPropertyReplacesTheRunningOne) {
    int first = 0, second = 0;
    Tween::to(obj, {{"x", 100}, {"alpha", 0}}, 300,
              {.ease = Easing::linear, .onComplete = [&] { ++first; }});
    loop.advance(100);
    // Takes x over at 100 ms; the first tween still ends at 300 and this one at 400, both within
    // the next advance.
    Tween::to(obj, {{"x", -50}}, 300, {.onComplete = [&] { ++second; }});
    loop.advance(400);
    EXPECT_EQ(obj->x(), -50);
    EXPECT_EQ(obj->alpha(), 0); // the first tween kept its other property
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    Tween::to(obj, {{"x", 0}}, 300, {.onComplete = [&] { ++first; }});
    Tween::to(obj, {{"x", 10}}, 300);
    loop.advance(400);
    EXPECT_EQ(first, 1); // left with nothing to move: ended without completion
    EXPECT_EQ(obj->x(), 10);

    Tween::to(obj, {{"scaleX", 3}, {"rotation", 90}}, 300);
    Tween::kill(obj.get(), "scaleX");
    EXPECT_FALSE(Tween::isTweening(obj.get(), "scaleX"));
    EXPECT_TRUE(Tween::isTweening(obj.get(), "rotation"));
    Tween::kill(obj.get());
    EXPECT_FALSE(Tween::isTweening(obj.get()));
}

TEST_F(Tweens, HoldsTheObjectWeaklyAndCompletionMayChainOrDispose) {
    std::weak_ptr<Sprite> weak = obj;
    Tween::to(obj, {{"alpha", 0}}, 300);
    // Drops the test's only owning pointer in mid-tween.
    obj.reset();
    loop.advance(400);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(Tween::count(), 0u);

    auto box = make<Sprite>();
    std::vector<double> ends;
    // The callback captures the box weakly, so a stored callback does not own its own target. The
    // chained tween starts at 100 ms and ends near 200, inside the single advance of 300.
    Tween::to(
        box, {{"x", 50}}, 100, {.onComplete = [&, w = std::weak_ptr<Sprite>(box)] {
            ends.push_back(w.lock()->x());
            Tween::to(w.lock(), {{"x", 0}}, 100, {.onComplete = [&] { ends.push_back(box->x()); }});
        }});
    loop.advance(300);
    EXPECT_EQ(ends, (std::vector<double>{50, 0}));
}

TEST_F(Tweens, SizeTintRegisteredPropertiesAndValues) {
    Tween::to(obj, {{"width", 40}, {"tint", 1}}, 100, {.tintColor = 0xff0000});
    double level = 0;
    Tween::registerProperty(
        "level", [&](DisplayObject&) { return level; },
        [&](DisplayObject&, double v) { level = v; });
    Tween::to(obj, {{"level", 8}}, 100);
    double volume = 1;
    auto owner = std::make_shared<int>(0);
    // Tweens a plain number from 1 to 0, delivered through the callback.
    Tween::value(owner, owner.get(), "volume", 1, 0, 100, [&](double v) { volume = v; });
    loop.advance(200);
    EXPECT_EQ(obj->width(), 40);
    EXPECT_EQ(obj->colorTransform(), ColorTransform::tint(0xff0000, 1));
    EXPECT_EQ(level, 8);
    EXPECT_EQ(volume, 0);
    EXPECT_THROW(Tween::to(obj, {{"nonsense", 1}}, 100), std::invalid_argument);

    int done = 0;
    // With no duration, the value and the completion are both due before to() returns, so the loop
    // is not advanced.
    Tween::to(obj, {{"x", 7}}, 0, {.onComplete = [&] { ++done; }});
    EXPECT_EQ(obj->x(), 7);
    EXPECT_EQ(done, 1);
}
