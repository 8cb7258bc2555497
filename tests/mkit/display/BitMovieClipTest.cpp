/*
 * Drives a frame clip first by hand, with tick and explicit milliseconds, and then through the
 * stage and a virtual loop, so timing is exact in both. One clip is carried through most steps,
 * and its frame, rate and stop state pass from one block to the next. Frames count from 1 for the
 * clip but from 0 in the collector.
 */
#include "mkit/display/BitMovieClip.h"
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "mkit/display/struct/BitFrame.h"

#include <gtest/gtest.h>

TEST(BitMovieClip, TimingFramesAndProcess) {
    engine::Loop loop(engine::Loop::Time::Virtual);
    auto collector = std::make_shared<mkit::FrameCollector>("", 4);
    // The x offset of a picture equals its index, which later shows which frame is on display.
    for (std::size_t i = 0; i < 4; ++i)
        collector->set(
            i, std::make_shared<mkit::BitFrame>(engine::BitmapData::create(1, 1), int(i), 0));
    auto clip = engine::make<mkit::BitMovieClip>(collector, 10);
    EXPECT_EQ(clip->frameTime(), 100);
    EXPECT_FALSE(clip->isPlaying());
    std::vector<int> advancedOn;
    for (int t = 1; t <= 7; ++t) {
        int before = clip->currentFrame();
        clip->tick(33);
        if (clip->currentFrame() != before)
            advancedOn.push_back(t);
    }
    // With 100 ms a frame, three ticks gather 99 and the fourth 132, so the clip moves and keeps
    // 32. Ticks 5 to 7 bring that to 65, 98 and 131. Dropping the remainder would delay the second
    // move to tick 8.
    EXPECT_EQ(advancedOn, (std::vector<int>{4, 7}));
    // Exactly the frame time is not enough: the clip moves once more than that has gathered.
    auto even = engine::make<mkit::BitMovieClip>(collector, 10);
    std::vector<int> evenOn;
    for (int t = 1; t <= 7; ++t) {
        int before = even->currentFrame();
        even->tick(50);
        if (even->currentFrame() != before)
            evenOn.push_back(t);
    }
    EXPECT_EQ(evenOn, (std::vector<int>{3, 5, 7}));
    clip->gotoAndStop(0);
    EXPECT_EQ(clip->currentFrame(), 1);
    clip->gotoAndStop(99);
    EXPECT_EQ(clip->currentFrame(), 4);
    // Frame 4 is collector index 3, whose offset is 3.
    EXPECT_DOUBLE_EQ(clip->bitmap->x(), 3);
    clip->setProcess(1.5);
    EXPECT_EQ(clip->currentFrame(), 4);
    clip->setProcess(0.5);
    EXPECT_EQ(clip->currentFrame(), 3); // (4 - 1) x 0.5 = 1.5 rounds up to 2
    clip->gotoAndStop(1);
    // Reading gives current / total, 1 / 4 here, so it is not the inverse of setProcess, which
    // spreads 0 to 1 over the first to the last frame.
    EXPECT_DOUBLE_EQ(clip->process(), 0.25);
    auto five = std::make_shared<mkit::FrameCollector>("", 5);
    auto c5 = engine::make<mkit::BitMovieClip>(five, 0);
    c5->setProcess(0.5);
    EXPECT_EQ(c5->currentFrame(), 3);

    // fps 0 on the stage: one frame per tick; driven from being added, even if never played.
    auto stage = engine::make<engine::Stage>(100, 100);
    loop.setFrameRate(10);
    clip->setFps(0);
    stage->addChild(clip);
    EXPECT_TRUE(clip->driven());
    EXPECT_FALSE(clip->isPlaying());
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        // At 10 frames a second, 100 ms is one stage frame and so one tick.
        loop.advance(100);
        seen.push_back(clip->currentFrame());
    }
    EXPECT_EQ(seen.size(), 5u);
    // Comparing neighbours makes the starting frame irrelevant; 4 % 4 + 1 covers the wrap from the
    // last frame to 1.
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], seen[i - 1] % 4 + 1);
    clip->stop();
    int held = clip->currentFrame();
    loop.advance(300);
    EXPECT_EQ(clip->currentFrame(), held);

    auto one = engine::make<mkit::BitMovieClip>(std::make_shared<mkit::FrameCollector>("", 1));
    stage->addChild(one);
    one->play();
    // With a single frame there is nothing to play, so play leaves the flag off although the stage
    // still drives the clip.
    EXPECT_FALSE(one->isPlaying());
    EXPECT_TRUE(one->driven());
}
