/*
 * Gives jobs to a loop and checks how their results come back. A job returns a second function,
 * which the loop runs on its own thread during a later turn. The tests use promises to hold a
 * chosen job back, so that finishing order differs from the order given, and drive the loop with
 * waitUntil. They cover ordering, errors thrown by a job, a loop that ends with work still
 * running, and lanes that proceed independently.
 */
#include "engine/core/Log.h"
#include "engine/core/Loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

using engine::Loop;

// Work off the loop's thread comes back on a later turn, in the order it was given, whichever
// worker finishes first; a job's error reaches the loop's log under the job's name.
TEST(LoopOffload, ResultsComeOnALaterTurnInTheOrderTheJobsWereGiven) {
    // The same rules must hold with no workers and with several.
    for (int workers : {0, 3}) {
        Loop loop(Loop::Time::Virtual);
        loop.setWorkers(workers);
        std::promise<void> release;
        // A shared future can be copied into the job, which std::function requires.
        auto first = release.get_future().share();
        // Atomic because the later jobs raise it on worker threads while the loop's thread reads
        // it.
        std::atomic<int> laterDone{0};
        std::vector<int> order;
        std::vector<std::thread::id> ranOn;
        auto loopThread = std::this_thread::get_id();
        // The first job waits until every later one has finished on another worker.
        loop.offload(
            [&, first]() -> std::function<void()> {
                // The promise is fulfilled only in the round with workers, so waiting
                // unconditionally would hang the round without any.
                if (workers > 0)
                    first.wait();
                return [&] {
                    order.push_back(0);
                    ranOn.push_back(std::this_thread::get_id());
                };
            },
            "first");
        for (int i = 1; i <= 2; ++i)
            loop.offload(
                [&, i]() -> std::function<void()> {
                    ++laterDone;
                    return [&, i] {
                        order.push_back(i);
                        ranOn.push_back(std::this_thread::get_id());
                    };
                },
                "later");
        EXPECT_TRUE(order.empty()) << "workers " << workers; // never inside offload()
        if (workers > 0) {
            ASSERT_TRUE(loop.waitUntil([&] { return laterDone == 2; }, 20000));
            // The predicate never holds, so this merely turns the loop for 20 ms and gives results
            // that are too early a chance to show up.
            loop.waitUntil([] { return false; }, 20); // their results must wait for the first
            EXPECT_TRUE(order.empty());
            release.set_value();
        }
        ASSERT_TRUE(loop.waitUntil([&] { return order.size() == 3; }, 20000));
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2})) << "workers " << workers;
        // The jobs may run anywhere, but the functions they return must all run on the loop's
        // thread.
        for (auto id : ranOn)
            EXPECT_EQ(id, loopThread);
    }
}

TEST(LoopOffload, AJobsErrorIsLoggedOnTheLoopAndTheNextJobsStillArrive) {
    for (int workers : {0, 2}) {
        Loop loop(Loop::Time::Virtual);
        loop.setWorkers(workers);
        engine::LogCapture log;
        bool after = false;
        // Throws before it returns a function, so there is no result to deliver; the job after it
        // must not be held up by that gap.
        loop.offload([]() -> std::function<void()> { throw std::runtime_error("bad bytes"); },
                     "decoding x.png");
        loop.offload([&]() -> std::function<void()> { return [&] { after = true; }; });
        ASSERT_TRUE(loop.waitUntil([&] { return after; }, 20000));
        EXPECT_TRUE(log.contains("decoding x.png")) << log.text();
        EXPECT_TRUE(log.contains("bad bytes")) << log.text();
    }
}

TEST(LoopOffload, ALoopThatEndsDropsTheResultsOfItsRunningJobs) {
    std::promise<void> started;
    std::promise<void> release;
    auto go = release.get_future().share();
    bool delivered = false;
    // Declared outside the block so that it can be joined after the loop has ended.
    std::thread releaser;
    {
        Loop loop(Loop::Time::Real);
        loop.offload([&, go]() -> std::function<void()> {
            started.set_value();
            go.wait();
            return [&] { delivered = true; };
        });
        loop.offload([&]() -> std::function<void()> { return [&] { delivered = true; }; });
        // Makes certain that the first job is running, and not just queued, when the loop ends.
        started.get_future().wait();
        // The release comes from another thread because this one is about to block in the loop's
        // destructor until the job is done.
        releaser = std::thread([&] { release.set_value(); });
    } // waits for the running job; what the jobs made is never handed over
    releaser.join();
    EXPECT_FALSE(delivered);
}

TEST(LoopOffload, ALaneDoesNotWaitForAnother) {
    Loop loop(Loop::Time::Virtual);
    // Two workers are needed: the music job blocks one of them until it is released.
    loop.setWorkers(2);
    std::promise<void> release;
    auto go = release.get_future().share();
    std::vector<std::string> order;
    // The last argument names the lane. Order is kept within a lane, so the picture may overtake
    // the music only because their lanes differ.
    loop.offload(
        [&, go]() -> std::function<void()> {
            go.wait();
            return [&] { order.push_back("music"); };
        },
        "music", "sound");
    loop.offload([&]() -> std::function<void()> { return [&] { order.push_back("picture"); }; },
                 "picture", "loader");
    ASSERT_TRUE(loop.waitUntil([&] { return !order.empty(); }));
    EXPECT_EQ(order, std::vector<std::string>{"picture"});
    release.set_value();
    ASSERT_TRUE(loop.waitUntil([&] { return order.size() == 2; }));
}
