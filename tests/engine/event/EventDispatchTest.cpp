/*
 * Runs events through a small display tree and compares the order of listener calls with an
 * expected list. Recorder makes listeners that write their tag and the event phase into one shared
 * list, and Chain builds the nested sprites that the events travel through. The tests cover
 * phases, priorities, the two ways of stopping an event, listener and tree changes made during a
 * dispatch, weakly bound methods, and the stage events that a subtree receives.
 */
#include "engine/core/Loop.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
// The listeners keep a pointer to their Recorder, so it must outlive every dispatch that can reach
// them.
struct Recorder {
    std::vector<std::string> calls;
    EventDispatcher::Listener at(std::string tag) {
        // The entry is the tag and the numeric phase, so "c:2" means that c's listener ran in
        // phase 2.
        return [this, tag](Event& e) {
            calls.push_back(tag + ":" + std::to_string(static_cast<int>(e.eventPhase())));
        };
    }
};

// The tree is stage > a > b > c. The loop is declared first, so it exists before the stage is made
// and is destroyed after it.
struct Chain {
    Loop loop{Loop::Time::Virtual};
    std::shared_ptr<Stage> stage = make<Stage>(100, 100);
    std::shared_ptr<Sprite> a = make<Sprite>(), b = make<Sprite>(), c = make<Sprite>();
    Chain() {
        stage->addChild(a);
        a->addChild(b);
        b->addChild(c);
    }
};
} // namespace

TEST(EventDispatch, CaptureTargetBubbleOrder) {
    Chain t;
    Recorder r;
    t.a->addEventListener("ping", r.at("a-cap"), true);
    t.a->addEventListener("ping", r.at("a"));
    t.b->addEventListener("ping", r.at("b"));
    t.c->addEventListener("ping", r.at("c-cap"), true); // capture at the target is not called
    t.c->addEventListener("ping", r.at("c"));
    Event e("ping", true);
    t.c->dispatchEvent(e);
    // Phase 1 is capture, 2 is the target and 3 is bubbling. The event goes down past a, reaches
    // c, then climbs through b to a.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"a-cap:1", "c:2", "b:3", "a:3"}));
    r.calls.clear();
    Event quiet("ping", false);
    t.c->dispatchEvent(quiet);
    // Without bubbling the capture phase still runs, but b and a's plain listener are not called.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"a-cap:1", "c:2"}));
}

TEST(EventDispatch, PriorityAndStopping) {
    Chain t;
    Recorder r;
    t.c->addEventListener("ping", r.at("low"), false, -1);
    t.c->addEventListener("ping", r.at("high"), false, 5);
    t.c->addEventListener("ping", [&](Event& e) {
        r.calls.push_back("stopper");
        e.stopPropagation();
    });
    t.b->addEventListener("ping", r.at("b"));
    Event e("ping", true);
    t.c->dispatchEvent(e);
    // Priorities 5, 0 and -1 decide the order, not the order of adding. stopPropagation() lets c's
    // remaining listener "low" finish and only keeps the event from b.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"high:2", "stopper", "low:2"}));

    r.calls.clear();
    EventDispatcher::Listener now = [&](Event& ev) {
        r.calls.push_back("now");
        ev.stopImmediatePropagation();
    };
    t.b->addEventListener("pong", now, false, 10);
    t.b->addEventListener("pong", r.at("b2"));
    Event p("pong", true);
    t.c->dispatchEvent(p);
    // c has no "pong" listener, so the event bubbles to b. There "now" runs first at priority 10,
    // and the immediate stop also cuts off b2 on the same object.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"now"}));
}

TEST(EventDispatch, ChangesDuringDispatch) {
    Chain t;
    Recorder r;
    EventDispatcher::Listener late = r.at("late");
    EventDispatcher::Listener victim = r.at("victim");
    // Declared before it is assigned, so that the lambda can capture the variable by reference and
    // pass itself to removeEventListener().
    EventDispatcher::Listener self;
    self = [&](Event&) {
        r.calls.push_back("self");
        t.c->removeEventListener("ping", self);   // removes itself
        t.c->removeEventListener("ping", victim); // and a later sibling listener
        t.c->addEventListener("ping", late);      // added now: not called in this dispatch
    };
    t.c->addEventListener("ping", self);
    t.c->addEventListener("ping", victim);
    Event e("ping");
    t.c->dispatchEvent(e);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"self"}));
    r.calls.clear();
    // The same event is sent again. self and victim are gone by now, so only late answers.
    t.c->dispatchEvent(e);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"late:2"}));
}

TEST(EventDispatch, TargetRemovedFromTreeDuringDispatchStillBubblesAlongOriginalPath) {
    Chain t;
    Recorder r;
    // This cuts c off from b and a in the target phase. The call to a afterwards shows that the
    // path was fixed before the listeners ran.
    t.c->addEventListener("ping", [&](Event&) { t.b->removeChild(t.c); });
    t.a->addEventListener("ping", r.at("a"));
    Event e("ping", true);
    t.c->dispatchEvent(e);
    EXPECT_EQ(t.c->parent(), nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"a:3"}));
}

namespace {
struct Counter : std::enable_shared_from_this<Counter> {
    int hits = 0;
    void onEvent(Event&) { ++hits; }
};
} // namespace

TEST(EventDispatch, BoundMethodsAreKeyedAndWeak) {
    Chain t;
    auto counter = std::make_shared<Counter>();
    // Each bind() call makes a new listener, yet the same object and method count as equal. That
    // is why a fresh bind() can also remove it below.
    t.c->addEventListener("ping", engine::bind(counter, &Counter::onEvent));
    t.c->addEventListener("ping", engine::bind(counter, &Counter::onEvent)); // same key: one entry
    Event e("ping");
    t.c->dispatchEvent(e);
    EXPECT_EQ(counter->hits, 1);
    t.c->removeEventListener("ping", engine::bind(counter, &Counter::onEvent));
    t.c->dispatchEvent(e);
    EXPECT_EQ(counter->hits, 1);

    t.c->addEventListener("ping", engine::bind(counter, &Counter::onEvent));
    counter.reset(); // the object is gone: skipped and dropped
    t.c->dispatchEvent(e);
    EXPECT_FALSE(t.c->hasEventListener("ping"));
}

TEST(EventDispatch, AddedAndRemovedToStageReachWholeSubtree) {
    Loop loop(Loop::Time::Virtual);
    auto stage = make<Stage>(100, 100);
    auto parent = make<Sprite>(), child = make<Sprite>();
    // The child joins its parent before the parent joins the stage, so it gets both stage events
    // through its parent.
    parent->addChild(child);
    int added = 0, removed = 0;
    child->addEventListener(Event::ADDED_TO_STAGE, [&](Event&) { ++added; });
    child->addEventListener(Event::REMOVED_FROM_STAGE, [&](Event&) {
        ++removed;
        EXPECT_TRUE(child->onStage()); // still on stage while told
    });
    stage->addChild(parent);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(child->stage(), stage.get());
    stage->removeChild(parent);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(child->onStage());
}
