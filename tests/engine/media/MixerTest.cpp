/*
 * Plays short sounds through the shared mixer on a virtual clock, so that seconds of playback pass
 * in a few loop.advance() calls. A sound comes from decode(), which works on bytes at once, or
 * from stream(), which becomes ready later while the loop runs. play() gives a channel that
 * reports its position and sends SOUND_COMPLETE, and the tests count that event to pin down when a
 * sound ends.
 */
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/media/Sound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/WavFixture.h"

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
    // 1500 + 600 = 2100 ms, just past the end of the 2000 ms sound.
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
    loop.advance(2000);
    // A stopped channel does not complete, even though the clock has gone far past the sound's
    // end.
    EXPECT_EQ(done, 0);
    // Starting at 400 in a 1000 ms sound leaves 600 ms: after 599 it still plays, after 601 it is
    // done.
    auto resumed = Mixer::instance().play(s, 400);
    resumed->addEventListener(Event::SOUND_COMPLETE, [&](Event&) { ++done; });
    loop.advance(599);
    EXPECT_EQ(done, 0);
    loop.advance(2);
    EXPECT_EQ(done, 1);
}

TEST(Mixer, RefusesPlaysWhenEveryChannelIsBusyAndNamesUndecodableSounds) {
    Loop loop(Loop::Time::Virtual);
    auto s = Sound::decode(wav(100), "tone");
    std::vector<std::shared_ptr<SoundChannel>> held;
    // Takes as many channels as the mixer has, so the next play() must return null.
    for (int i = 0; i < Mixer::instance().channelCount(); ++i)
        held.push_back(Mixer::instance().play(s));
    EXPECT_EQ(Mixer::instance().play(s), nullptr);
    // 200 ms outlasts the 100 ms sound. The channels become free by finishing, although held still
    // owns the channel objects.
    loop.advance(200);
    EXPECT_NE(Mixer::instance().play(s), nullptr);
    try {
        Sound::decode("not a sound at all", "sound_broken");
        FAIL();
    } catch (const std::runtime_error& e) {
        // The name given to decode() must appear in the message, so that a log reader can tell
        // which sound is broken.
        EXPECT_NE(std::string(e.what()).find("sound_broken"), std::string::npos);
    }
}

TEST(Mixer, DecodesTheGamesMp3FilesWithTheirDurations) {
    Loop loop(Loop::Time::Virtual);
    // The assets are looked up under VARNOK_SOURCE_DIR, or under the working directory when it is
    // not set.
    std::string dir =
        std::string(std::getenv("VARNOK_SOURCE_DIR") ? std::getenv("VARNOK_SOURCE_DIR") : ".") +
        "/assets/sound/";
    struct Case {
        const char* file;
        double minMs, maxMs;
    };
    for (Case c : {Case{"button1.mp3", 60, 400}, Case{"levelUp.mp3", 1000, 2200}}) {
        std::ifstream in(dir + c.file, std::ios::binary);
        ASSERT_TRUE(in) << dir + c.file;
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        auto s = Sound::decode(bytes, c.file);
        EXPECT_GE(s->length(), c.minMs) << c.file;
        EXPECT_LE(s->length(), c.maxMs) << c.file;
    }
}

TEST(Mixer, AStreamedSoundPlaysOnceItArrivesAndAMissingOneCompletesAtOnce) {
    Loop loop(Loop::Time::Virtual);
    auto path = std::filesystem::temp_directory_path() / "varnok-stream-test.wav";
    {
        // The inner scope closes the file, so its bytes are flushed before the stream reads it.
        std::ofstream out(path, std::ios::binary);
        out << wav(500);
    }
    auto s = Sound::stream(path.string());
    EXPECT_FALSE(s->ready());
    // play() accepts a sound that is not ready yet and hands out a channel to listen on.
    auto ch = Mixer::instance().play(s);
    ASSERT_TRUE(ch);
    int done = 0;
    ch->addEventListener(Event::SOUND_COMPLETE, [&](Event&) { ++done; });
    ASSERT_TRUE(loop.waitUntil([&] { return s->ready(); }, 5000));
    EXPECT_FALSE(s->failed());
    EXPECT_EQ(done, 0);
    // 510 ms covers the whole 500 ms sound, counted from its arrival.
    loop.advance(510);
    EXPECT_EQ(done, 1);
    std::filesystem::remove(path);

    LogCapture log;
    auto missing =
        Sound::stream((std::filesystem::temp_directory_path() / "no-such-sound.mp3").string());
    auto ch2 = Mixer::instance().play(missing);
    int done2 = 0;
    ch2->addEventListener(Event::SOUND_COMPLETE, [&](Event&) { ++done2; });
    ASSERT_TRUE(loop.waitUntil([&] { return missing->ready(); }, 5000));
    // A failed sound also becomes ready, so a wait on ready() ends either way and failed() tells
    // the two apart.
    EXPECT_TRUE(missing->failed());
    // The channel completes without any advance(), so code waiting for the end of a missing sound
    // does not hang.
    EXPECT_EQ(done2, 1);
    EXPECT_TRUE(log.contains("no-such-sound.mp3"));
}
