/*
 * Steps a clip through a three-frame timeline and checks what its child list holds at each stop.
 * Frames are made of placements, each with a key, a matrix and a factory; an object whose key
 * occurs in the next frame too is kept and moved, and others are made or dropped. The fixture
 * builds frames that share the key a in different positions and orders. The tests move by number,
 * label and loop ticks, and also check labels, frame scripts and clip lifetime.
 */
#include "engine/display/Clip.h"
#include "engine/core/Loop.h"
#include "engine/display/Shape.h"
#include "engine/display/Stage.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
// Builds a placement whose object can be looked up by its key, since the key doubles as its name.
// The counter, when given, tells how often the factory ran.
Clip::Placement place(const std::string& key, double x, int* made = nullptr) {
    Clip::Placement p;
    p.key = key;
    p.name = key;
    p.matrix = Matrix::translation(x, 0);
    p.factory = [made] {
        if (made)
            ++*made;
        // An empty shape, so it adds nothing to the clip's width.
        return make<Shape>();
    };
    return p;
}

// Child names from back to front, which lets one comparison check both membership and stacking.
std::vector<std::string> names(const DisplayContainer& c) {
    std::vector<std::string> out;
    for (auto& k : c.children())
        out.push_back(k->name());
    return out;
}

struct Timeline : ::testing::Test {
    Loop loop{Loop::Time::Virtual};
    std::shared_ptr<Stage> stage = make<Stage>(100, 100);
    std::shared_ptr<Clip> clip = make<Clip>();
    int madeA = 0;
    Timeline() {
        Clip::Frame f1{{place("a", 0, &madeA), place("b", 5)}, "start", {}};
        // Frame 2 puts c behind a, although a was there first, and it is the only frame with a
        // drawing of its own.
        Clip::Frame f2{{place("c", 7), place("a", 10, &madeA)}, "", [](Graphics& g) {
                           g.beginFill(0);
                           g.drawRect(0, 0, 40, 40);
                       }};
        Clip::Frame f3{{place("a", 20, &madeA)}, "end", {}};
        clip->addFrame(f1);
        clip->addFrame(f2);
        clip->addFrame(f3);
        stage->addChild(clip);
    }
};
} // namespace

TEST_F(Timeline, FramesKeepInstancesByKeyAndApplyTheirPlacements) {
    // A clip with several frames plays by default, so it is stopped before stepping by hand.
    clip->stop();
    EXPECT_EQ(clip->totalFrames(), 3);
    EXPECT_EQ(clip->currentFrame(), 1);
    EXPECT_EQ(names(*clip), (std::vector<std::string>{"a", "b"}));
    auto a = clip->getChildByName("a");
    clip->nextFrame();
    EXPECT_EQ(names(*clip), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(clip->getChildByName("a"), a);
    EXPECT_EQ(a->x(), 10);
    EXPECT_EQ(clip->width(), 40); // the frame's own drawing
    clip->gotoAndStop("end");
    EXPECT_EQ(names(*clip), (std::vector<std::string>{"a"}));
    EXPECT_EQ(clip->getChildByName("a"), a);
    EXPECT_EQ(a->x(), 20);
    EXPECT_TRUE(clip->graphics().empty()); // left the drawing frame
    // Across all three frames a was made once and then only moved.
    EXPECT_EQ(madeA, 1);
    clip->prevFrame();
    EXPECT_EQ(clip->currentFrame(), 2);
    // A number past the end goes to the last frame, while an unknown label throws.
    clip->gotoAndStop(99);
    EXPECT_EQ(clip->currentFrame(), 3);
    EXPECT_THROW(clip->gotoAndStop("nowhere"), std::invalid_argument);
}

TEST_F(Timeline, LabelsAndCodeAddedChildren) {
    clip->gotoAndStop(2);
    // Frame 2 has no label, so the current label is the last one passed, whereas
    // currentFrameLabel() looks at this frame alone.
    EXPECT_EQ(clip->currentLabel(), "start");
    EXPECT_EQ(clip->currentFrameLabel(), "");
    clip->gotoAndStop(3);
    EXPECT_EQ(clip->currentFrameLabel(), "end");
    ASSERT_EQ(clip->currentLabels().size(), 2u);
    EXPECT_EQ(clip->currentLabels()[1].frame, 3);
    auto mine = make<Shape>();
    mine->setName("mine");
    clip->addChild(mine);
    clip->gotoAndStop(1);
    // Objects added by code belong to no frame, so they survive the jump and stay above what the
    // timeline places.
    EXPECT_EQ(names(*clip), (std::vector<std::string>{"a", "b", "mine"}));
}

TEST_F(Timeline, APlayingClipAdvancesOneFramePerTickLoopsAndRunsFrameScripts) {
    std::vector<int> seen;
    int scripts = 0;
    clip->addFrameScript(3, [&] { ++scripts; });
    clip->gotoAndPlay(1);
    for (int i = 0; i < 5; ++i) {
        // One frame at 30 frames a second.
        loop.advance(1000.0 / 30);
        seen.push_back(clip->currentFrame());
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 1, 2, 3}));
    // Frame 3 is entered twice in the five ticks.
    EXPECT_EQ(scripts, 2);
    clip->stop();
    loop.advance(100);
    EXPECT_EQ(clip->currentFrame(), 3);
    // A script may stop the clip on its frame.
    clip->addFrameScript(2, [&] { clip->stop(); });
    clip->gotoAndPlay(1);
    // Time for about six frames, enough to loop around again; the stop in the script keeps it at
    // frame 2.
    loop.advance(200);
    EXPECT_EQ(clip->currentFrame(), 2);
    EXPECT_FALSE(clip->isPlaying());
}

TEST(Clip, ASingleFrameClipDoesNotTickAndAGoneClipStopsTicking) {
    Loop loop{Loop::Time::Virtual};
    auto one = make<Clip>();
    one->addFrame({{place("x", 0)}, "", {}});
    // With one frame there is nothing to advance to, so no enter-frame listener is kept.
    EXPECT_FALSE(one->hasEventListener(Event::ENTER_FRAME));
    std::weak_ptr<Clip> weak;
    {
        auto two = make<Clip>();
        two->addFrame({});
        two->addFrame({});
        weak = two;
        EXPECT_TRUE(two->hasEventListener(Event::ENTER_FRAME));
    }
    // The tick comes after the last owner let go, so the clip's listener must neither keep it
    // alive nor run.
    loop.advance(100);
    EXPECT_TRUE(weak.expired());
}
