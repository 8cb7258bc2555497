// Loops and what registers with them, ended in any order.
#include "engine/core/Loop.h"
#include "engine/display/Shape.h"
#include "engine/display/Stage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace engine;

// Loops held by pointers may end in any order; the current loop is always a live one.
TEST(LoopLifetime, LoopsEndedOutOfOrder) {
    auto outer = std::make_unique<Loop>(Loop::Time::Virtual);
    auto middle = std::make_unique<Loop>(Loop::Time::Virtual);
    auto inner = std::make_unique<Loop>(Loop::Time::Virtual);
    std::uint64_t innerSerial = inner->serial(), outerSerial = outer->serial();
    middle.reset();
    EXPECT_EQ(Loop::current().serial(), innerSerial);
    inner.reset();
    ASSERT_TRUE(Loop::exists());
    EXPECT_EQ(Loop::current().serial(), outerSerial);
    outer.reset();
    EXPECT_FALSE(Loop::exists());

    auto first = std::make_unique<Loop>(Loop::Time::Virtual);
    auto second = std::make_unique<Loop>(Loop::Time::Virtual);
    first.reset();
    second.reset();
    EXPECT_FALSE(Loop::exists());
}

// An enter-frame listener that runs the loop itself (a modal wait) makes the broadcast tick
// inside its own tick; the outer tick must go on with its own list.
TEST(LoopLifetime, EnterFrameBroadcastInsideItsOwnTick) {
    Loop loop{Loop::Time::Virtual};
    auto a = make<Shape>(), b = make<Shape>();
    std::vector<std::shared_ptr<Shape>> more;
    int aCalls = 0, bCalls = 0, moreCalls = 0;
    a->addEventListener(Event::ENTER_FRAME, [&](Event&) {
        if (++aCalls != 1)
            return;
        for (int i = 0; i < 16; ++i) {
            more.push_back(make<Shape>());
            more.back()->addEventListener(Event::ENTER_FRAME, [&](Event&) { ++moreCalls; });
        }
        loop.advance(100);
    });
    b->addEventListener(Event::ENTER_FRAME, [&](Event&) { ++bCalls; });
    loop.advance(1000.0 / 30);
    EXPECT_GT(aCalls, 1);
    EXPECT_EQ(aCalls, bCalls);
    EXPECT_EQ(moreCalls, 16 * (aCalls - 1));
}
