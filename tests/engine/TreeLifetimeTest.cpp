// Adversarial tree changes made by listeners: the tree must stay consistent and nothing may be
// touched after it is gone (the sanitizers catch that).
#include "engine/core/Loop.h"
#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

#include <gtest/gtest.h>

using namespace engine;

// A container whose last owner is its parent is dropped by a listener of the event that the
// container's own removeChild sends: the removal must finish without touching freed memory.
TEST(TreeLifetime, ContainerDroppedWhileItRemovesAChild) {
    Loop loop{Loop::Time::Virtual};
    auto stage = make<Stage>(50, 50);
    auto box = make<Sprite>();
    auto kid = make<Shape>();
    stage->addChild(box);
    box->addChild(kid);
    Sprite* raw = box.get();
    box.reset(); // the stage is its only owner now
    kid->addEventListener(Event::REMOVED, [&](Event&) {
        if (raw->parent()) stage->removeChild(raw);
    });
    auto out = raw->removeChild(kid);
    EXPECT_EQ(out, kid);
    EXPECT_EQ(kid->parent(), nullptr);
    EXPECT_EQ(kid->stage(), nullptr);
    EXPECT_EQ(stage->numChildren(), 0);
}

TEST(TreeLifetime, ContainerDroppedWhileItAddsAChild) {
    Loop loop{Loop::Time::Virtual};
    auto stage = make<Stage>(50, 50);
    auto box = make<Sprite>();
    auto kid = make<Shape>();
    stage->addChild(box);
    Sprite* raw = box.get();
    box.reset();
    kid->addEventListener(Event::ADDED, [&](Event&) {
        if (raw->parent()) stage->removeChild(raw);
    });
    raw->addChild(kid);
    EXPECT_EQ(stage->numChildren(), 0);
}

// A "removed" listener that puts the moving child into a third container: the child must end up
// with exactly one parent, and the parent it names must hold it.
TEST(TreeLifetime, ChildReparentedByARemovedListenerWhileMoving) {
    Loop loop{Loop::Time::Virtual};
    auto stage = make<Stage>(50, 50);
    auto a = make<Sprite>(), b = make<Sprite>(), c = make<Sprite>();
    auto kid = make<Shape>();
    stage->addChild(a);
    stage->addChild(b);
    stage->addChild(c);
    a->addChild(kid);
    bool once = false;
    kid->addEventListener(Event::REMOVED, [&](Event&) {
        if (once) return;
        once = true;
        c->addChild(kid);
    });
    b->addChild(kid);
    int holders = a->numChildren() + b->numChildren() + c->numChildren();
    EXPECT_EQ(holders, 1);
    ASSERT_NE(kid->parent(), nullptr);
    EXPECT_GE(kid->parent()->getChildIndex(kid), 0);
    // Dropping every container must leave no dangling parent behind.
    a.reset();
    b.reset();
    c.reset();
    stage.reset();
    EXPECT_EQ(kid->parent(), nullptr);
    EXPECT_EQ(kid->stage(), nullptr);
}
