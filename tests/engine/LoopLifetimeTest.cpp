// Loops and what registers with them, ended in any order.
#include "engine/core/Loop.h"
#include "engine/display/Shape.h"
#include "engine/display/Stage.h"

#include <gtest/gtest.h>

#include <memory>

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
