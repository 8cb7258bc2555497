/*
 * Drives a loop on virtual time, where advance() moves the clock and runs what falls due, so that
 * timers and frames can be checked without real waiting. It also checks that an exception ends
 * only its own handler and that posted tasks run on the loop's thread.
 */
#include "engine/core/Loop.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace engine;

TEST(Loop, VirtualTimersRunInTimeOrder) {
    Loop loop(Loop::Time::Virtual);
    std::vector<std::string> order;
    loop.setTimeout(300, [&] { order.push_back("300@" + std::to_string(int(loop.now()))); });
    loop.setTimeout(100, [&] { order.push_back("100@" + std::to_string(int(loop.now()))); });
    auto every =
        loop.setInterval(150, [&] { order.push_back("i@" + std::to_string(int(loop.now()))); });
    loop.advance(320);
    loop.clearTimer(every);
    loop.advance(1000);
    // The timeout and the interval's second turn are both due at 300, and the timeout was set
    // first. The interval is cleared at 320, so its turn at 450 never comes.
    EXPECT_EQ(order, (std::vector<std::string>{"100@100", "i@150", "300@300", "i@300"}));
}

TEST(Loop, FramesTickAtTheFrameRate) {
    Loop loop(Loop::Time::Virtual);
    loop.setFrameRate(10);
    int frames = 0;
    loop.addFrameHandler(
        0, [&] { ++frames; }, "count");
    // At 10 frames a second a frame is due every 100 ms, and the one due exactly at 1000 counts
    // too.
    loop.advance(1000);
    EXPECT_EQ(frames, 10);
}

TEST(Loop, ExceptionEndsOnlyThatHandlerAndIsLoggedWithItsName) {
    Loop loop(Loop::Time::Virtual);
    LogCapture log;
    bool later = false;
    loop.setTimeout(
        10, [] { throw std::runtime_error("boom"); }, "exploding timer");
    loop.setTimeout(20, [&] { later = true; });
    loop.advance(30);
    EXPECT_TRUE(later);
    EXPECT_TRUE(log.contains("exploding timer"));
    EXPECT_TRUE(log.contains("boom"));
}

TEST(Loop, TasksPostedFromOtherThreadsRunOnTheLoop) {
    Loop loop(Loop::Time::Virtual);
    std::thread::id ranOn;
    bool done = false;
    std::thread worker([&] {
        loop.post([&] {
            ranOn = std::this_thread::get_id();
            done = true;
        });
    });
    // After the join the task is certainly posted. It writes done and ranOn on this thread, so
    // neither needs to be atomic.
    worker.join();
    EXPECT_TRUE(loop.waitUntil([&] { return done; }, 2000));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}
