/*
 * Checks decoding and playback without waiting in real time. Each test makes a Loop on virtual
 * time, decodes a generated wav and plays it through Mixer::instance(), and playback moves on only
 * as loop.advance is called. The Loop therefore has to exist before the first play.
 */
#include "engine/core/Loop.h"
#include "engine/media/Sound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "WavFixture.h"

using namespace engine;

using soundtest::wav;

TEST(Mixer, DecodesAWavAndPlaysItInVirtualTimeOnTheNullBackend) {
    Loop loop(Loop::Time::Virtual);
    auto s = Sound::decode(wav(2000), "tone");
    EXPECT_NEAR(s->length(), 2000, 2);
    EXPECT_TRUE(Mixer::instance().isNull());
    auto ch = Mixer::instance().play(s, 0, 0.5, -0.5);
    ASSERT_TRUE(ch);
    int done = 0;
    ch->addEventListener(Event::SOUND_COMPLETE, [&](Event&) { ++done; });
    loop.advance(1500);
    EXPECT_NEAR(ch->position(), 1500, 1);
    EXPECT_EQ(done, 0);
    // 1500 + 600 = 2100 ms passes the end at 2000, and the event must come exactly once.
    loop.advance(600);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(ch->playing());
}

TEST(Mixer, StopKeepsThePositionAndAStartLaterInTheSoundEndsSooner) {
    Loop loop(Loop::Time::Virtual);
    auto s = Sound::decode(wav(1000), "tone");
    auto ch = Mixer::instance().play(s);
    int done = 0;
    ch->addEventListener(Event::SOUND_COMPLETE, [&](Event&) { ++done; });
    loop.advance(400);
    ch->stop();
    EXPECT_NEAR(ch->position(), 400, 1);
    // Far beyond the sound's end, to show that a stopped channel never reports completion.
    loop.advance(2000);
    EXPECT_EQ(done, 0);
    auto resumed = Mixer::instance().play(s, 400);
    resumed->addEventListener(Event::SOUND_COMPLETE, [&](Event&) { ++done; });
    // Starting at 400 leaves 600 ms: after 599 the sound is still 1 ms short, and 2 more carry it
    // over the end.
    loop.advance(599);
    EXPECT_EQ(done, 0);
    loop.advance(2);
    EXPECT_EQ(done, 1);
}

TEST(Mixer, RefusesPlaysWhenEveryChannelIsBusyAndNamesUndecodableSounds) {
    Loop loop(Loop::Time::Virtual);
    auto s = Sound::decode(wav(100), "tone");
    std::vector<std::shared_ptr<SoundChannel>> held;
    for (int i = 0; i < Mixer::instance().channelCount(); ++i) held.push_back(Mixer::instance().play(s));
    EXPECT_EQ(Mixer::instance().play(s), nullptr);
    // 200 ms outlasts the 100 ms sounds, so their channels become free although held still points
    // to them.
    loop.advance(200);
    EXPECT_NE(Mixer::instance().play(s), nullptr);
    try {
        Sound::decode("not a sound at all", "sound_broken");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("sound_broken"), std::string::npos);
    }
}
