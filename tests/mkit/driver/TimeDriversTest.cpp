/*
 * Tests the drivers that turn loop frames into regular calls: once per frame, once per second and
 * at set clock times, along with the helper that folds requests within a frame. The loop runs on
 * virtual time, so a test advances it by exact amounts and counts the calls. Drivers are
 * singletons with registrations of their own, so the fixture drops them before and after each
 * test.
 */
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "mkit/driver/ClockDriver.h"
#include "mkit/driver/EnterFrameDriver.h"
#include "mkit/driver/SecondDriver.h"
#include "mkit/utils/Oncer.h"
#include "mkit/utils/Seconder.h"

#include <gtest/gtest.h>

using namespace mkit;

namespace {
// Does nothing when the driver was never made; asking the singleton does not create one.
template <class T> void drop() {
    if (auto d = Singleton::getInstance<T>())
        d->destory();
}
void dropDrivers() {
    drop<ClockDriver>();
    drop<SecondDriver>();
    drop<EnterFrameDriver>();
    Oncer::reset();
}

// The loop and stage are members, so they exist before the constructor body and outlive the
// destructor body: the drivers are dropped while the loop is still there.
struct Drivers : ::testing::Test {
    engine::Loop loop{engine::Loop::Time::Virtual};
    std::shared_ptr<engine::Stage> stage = engine::make<engine::Stage>(100, 100);
    Drivers() { dropDrivers(); }
    ~Drivers() override { dropDrivers(); }
    // Advances in frame-sized steps until cond holds (at most `limitMs`).
    bool until(const std::function<bool()>& cond, double limitMs = 10000) {
        // The condition is tested before every step, so time stops within 10 ms of the moment it
        // holds and a clock cannot run far past the wanted value.
        for (double t = 0; t < limitMs && !cond(); t += 10)
            loop.advance(10);
        return cond();
    }
};

// Target for bound member functions; the test destroys it to see its registration go.
struct Counter {
    int n = 0;
    void hit() { ++n; }
};
} // namespace

TEST_F(Drivers, EnterFrameCallsEachFunctionOncePerTickAndMeasuresTheInterval) {
    auto frames = EnterFrameDriver::getInstance();
    int calls = 0;
    engine::Callback<> fn = [&] { ++calls; };
    frames->regist(fn);
    frames->regist(fn);
    auto counter = std::make_shared<Counter>();
    frames->regist(engine::bind(counter, &Counter::hit));
    // A second bind to the same object and method counts as the same function, so the counter
    // reaches 3 and not 6.
    frames->regist(engine::bind(counter, &Counter::hit));
    loop.advance(100); // three frames at 30 fps
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(counter->n, 3);
    // 1000 / 30 is no whole number of milliseconds, hence the tolerance of 1.
    EXPECT_NEAR(EnterFrameDriver::frameSpaceTime, 33, 1);
    counter.reset(); // a bound function of a dead object is dropped
    frames->remove(fn);
    loop.advance(100);
    EXPECT_EQ(calls, 3);
    // One entry was removed by hand; the dead counter's went without a call to remove.
    EXPECT_EQ(frames->size(), 0u);
}

TEST_F(Drivers, SecondDriverCallsAtOnceThenOnlyAfterMoreThanASecondOfFrames) {
    EnterFrameDriver::getInstance();
    loop.advance(5000); // the program ran a while before the second driver exists
    int calls = 0;
    // The first call comes within regist; the 5000 ms that went before must not be paid out as
    // missed seconds.
    SecondDriver::getInstance()->regist([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    loop.advance(990);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(until([&] { return calls == 2; }, 200));
}

TEST_F(Drivers, ASlowFrameYieldsTheMissedSecondsAtOnce) {
    EnterFrameDriver::getInstance();
    loop.setFrameRate(0.4); // the next frame still comes at the old rate, then one per 2.5 s
    // Lets the frame already due pass, so the driver made below meets only long frames.
    loop.advance(40);
    int calls = 0;
    auto seconds = SecondDriver::getInstance();
    seconds->regist([&] { ++calls; });
    loop.advance(2500);
    EXPECT_EQ(EnterFrameDriver::frameSpaceTime, 2500u);
    // One call at registration, then two from the single frame: 2500 - 1000 - 1000 leaves the 500
    // checked next.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(seconds->accumulator(), 500u);
}

TEST_F(Drivers, ExactlyASecondOfFramesWaitsForTheNextFrame) {
    EnterFrameDriver::getInstance();
    loop.setFrameRate(1); // after the frame already due, one frame per 1000 ms
    loop.advance(40);
    int calls = 0;
    auto seconds = SecondDriver::getInstance();
    seconds->regist([&] { ++calls; });
    std::vector<unsigned> accumulated;
    for (int i = 0; i < 3; ++i) {
        loop.advance(1000);
        ASSERT_EQ(EnterFrameDriver::frameSpaceTime, 1000u);
        accumulated.push_back(seconds->accumulator());
    }
    EXPECT_EQ(calls, 3); // at once, then after the second and the third frame
    // A second is paid out only when the sum is above 1000. The first frame brings it to exactly
    // 1000 and nothing happens; each later one makes it 2000, calls once and leaves 1000.
    EXPECT_EQ(accumulated, (std::vector<unsigned>{1000, 1000, 1000}));
}

TEST_F(Drivers, ClockCountsSecondsAndRunsScheduledFunctions) {
    auto clock = ClockDriver::getInstance();
    EXPECT_EQ(clock->timestamp, 1); // startup counts one second on the spot
    clock->timestamp = 100;
    clock->startup();
    EXPECT_EQ(clock->timestamp, 101);
    int once = 0, kept = 0;
    engine::Callback<> onceFn = [&] { ++once; };
    engine::Callback<> keptFn = [&] { ++kept; };
    clock->regist(103, onceFn);
    // The false keeps the function after it has run. Registering it twice for the same time still
    // makes one entry, so 103 holds two in all.
    clock->regist(103, keptFn, false);
    clock->regist(103, keptFn, false);
    clock->remove(555, onceFn); // nothing there: nothing happens
    EXPECT_EQ(clock->scheduled(103), 2u);
    ASSERT_TRUE(until([&] { return clock->timestamp == 103; }));
    EXPECT_EQ(once, 1);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(clock->scheduled(103), 1u); // the once-only one is gone
    // Only the kept function is left, so the second pass raises kept to 2 and leaves once at 1.
    clock->timestamp = 102;               // the clock passes 103 again
    ASSERT_TRUE(until([&] { return clock->timestamp == 103; }));
    EXPECT_EQ(once, 1);
    EXPECT_EQ(kept, 2);
    clock->removeTimestamp(103);
    EXPECT_EQ(clock->scheduled(103), 0u);
}

TEST_F(Drivers, OncerFoldsRequestsWithinOneFrame) {
    EnterFrameDriver::getInstance();
    int last = 0, first = 0;
    engine::Callback<> lastFn = [&] { ++last; };
    engine::Callback<> firstFn = [&] { ++first; };
    // lastRun puts the call off to the next frame and merges the three requests into one, while
    // firstRun calls at once and ignores repeats until that frame.
    for (int i = 0; i < 3; ++i)
        Oncer::lastRun(lastFn);
    Oncer::firstRun(firstFn);
    Oncer::firstRun(firstFn);
    // The first to ask for a name in a frame gets true, later ones false; each name is tracked by
    // itself.
    EXPECT_TRUE(Oncer::runnable("sort"));
    EXPECT_FALSE(Oncer::runnable("sort"));
    EXPECT_TRUE(Oncer::runnable("other"));
    EXPECT_EQ(last, 0);
    EXPECT_EQ(first, 1);
    // Just over one frame at 30 fps, enough to run the delayed call and to open the names again.
    loop.advance(34);
    EXPECT_EQ(last, 1);
    EXPECT_TRUE(Oncer::runnable("sort"));
    Oncer::firstRun(firstFn);
    EXPECT_EQ(first, 2);
    loop.advance(100);
    // Running used up the request: more frames without a new lastRun bring no further call.
    EXPECT_EQ(last, 1);
}

// Checks the ratios between the constants and leaves their unit open.
TEST(Seconder, NamesDurations) {
    EXPECT_EQ(Seconder::MIN * 15, Seconder::QUART);
    EXPECT_EQ(Seconder::HALF * 2, Seconder::HOUR);
    EXPECT_EQ(Seconder::HOUR_12 * 2, Seconder::DAY);
}
