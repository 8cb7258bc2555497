// Adversarial tree changes made by listeners: the tree must stay consistent and nothing may be
// touched after it is gone (the sanitizers catch that).
#include "engine/core/Loop.h"
#include "engine/display/BitmapData.h"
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
        if (raw->parent())
            stage->removeChild(raw);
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
        if (raw->parent())
            stage->removeChild(raw);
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
        if (once)
            return;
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

// Copying one shape's drawing into another: the copy belongs to its own shape. Drawing on it
// afterwards damages that shape (not the source), and the source may be gone by then.
TEST(TreeLifetime, CopiedGraphicsBelongToTheirOwnShape) {
    Loop loop{Loop::Time::Virtual};
    auto stage = make<Stage>(40, 20);
    auto a = make<Shape>();
    auto b = make<Shape>();
    b->graphics().beginFill(0x0000ff);
    b->graphics().drawRect(0, 0, 10, 10);
    stage->addChild(a);
    a->setX(20);
    stage->renderFrame();
    a->graphics() = b->graphics(); // a shows b's drawing at its own place
    stage->renderFrame();
    EXPECT_EQ(stage->backBuffer()->getPixel32(25, 5), 0xff0000ffu);
    b.reset();
    a->graphics().clear();
    a->graphics().beginFill(0x00ff00);
    a->graphics().drawRect(0, 0, 10, 10);
    stage->renderFrame();
    EXPECT_EQ(stage->backBuffer()->getPixel32(25, 5), 0xff00ff00u);
    Graphics loose = a->graphics(); // a free copy notifies nobody
    loose.drawRect(0, 0, 1, 1);
    a.reset();
    loose.drawRect(0, 0, 2, 2);
}

// An event kept after its dispatch (queued, or copied by a listener) no longer names a target
// that is gone.
TEST(TreeLifetime, KeptEventForgetsATargetThatIsGone) {
    Loop loop{Loop::Time::Virtual};
    auto s = make<Sprite>();
    auto plain = std::make_shared<EventDispatcher>();
    Event kept("ping"), keptPlain("ping");
    s->addEventListener("ping", [&](Event& e) { kept = e; });
    plain->addEventListener("ping", [&](Event& e) { keptPlain = e; });
    Event e("ping");
    s->dispatchEvent(e);
    Event f("ping");
    plain->dispatchEvent(f);
    EXPECT_EQ(kept.target(), s.get());
    EXPECT_EQ(e.target(), s.get());
    EXPECT_EQ(f.target(), plain.get());
    s.reset();
    plain.reset();
    EXPECT_EQ(kept.target(), nullptr);
    EXPECT_EQ(e.target(), nullptr);
    EXPECT_EQ(keptPlain.target(), nullptr);
    EXPECT_EQ(f.target(), nullptr);
    EXPECT_EQ(kept.currentTarget(), nullptr);
}
