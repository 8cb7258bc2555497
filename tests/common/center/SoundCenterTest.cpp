/*
 * Plays effects and music through the sound centre on a loop in virtual time, so lengths, fades
 * and positions come out as numbers that can be checked closely. The fixture supplies generated
 * WAV sounds through its own source; tests that set the source to nullptr go through the sound
 * manager, RM::SND(), instead. Effects are counted by name and refused above a limit, while music
 * goes through the one BgmPlayer, which fades the current piece out before it starts the next.
 * Both singletons are destroyed after each test, so counts and volumes do not carry over.
 */
#include "common/center/SoundCenter.h"
#include "common/manager/resource/RM.h"
#include "common/manager/resource/SndManager.h"
#include "common/net/resource/ResourceVo.h"
#include "common/system/SysSetting.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/WavFixture.h"

using namespace common;
using mkit::BgmPlayer;
using mkit::MoSound;

namespace {
// Sounds by id: effects of 300 ms, music of 60 s.
class SoundCenterTest : public ::testing::Test {
protected:
    engine::Loop loop{engine::Loop::Time::Virtual};
    // One Sound for each id, so repeated plays share the decoded data. A test can also put its own
    // Sound under an id before playing it.
    std::map<std::string, std::shared_ptr<engine::Sound>> sounds;
    void SetUp() override {
        SoundCenter::setSoundSource([this](const std::string& id) {
            auto& s = sounds[id];
            // The id decides the length: "sound_bgm0" contains "bgm" and gets 60000 ms,
            // "sound_hit" gets 300.
            if (!s)
                s = engine::Sound::decode(
                    soundtest::wav(id.find("bgm") != std::string::npos ? 60000 : 300), id);
            return s;
        });
    }
    void TearDown() override {
        BgmPlayer::getInstance()->destory();
        SoundCenter::getInstance()->destory();
        // The source installed in SetUp holds a pointer to this fixture, so it must be taken out
        // before the fixture is gone.
        SoundCenter::setSoundSource(nullptr);
    }
    SoundCenter& center() { return *SoundCenter::getInstance(); }
    BgmPlayer& bgm() { return *BgmPlayer::getInstance(); }
};
} // namespace

TEST_F(SoundCenterTest, FivePlaysOfOneNameRunAndTheSixthIsRefusedUntilOneEnds) {
    std::vector<std::shared_ptr<MoSound>> played;
    for (int i = 0; i < 5; ++i)
        played.push_back(center().play("sound_hit"));
    for (auto& p : played)
        EXPECT_NE(p, nullptr);
    // A refused play gives null and does not throw, so callers have to check the result.
    EXPECT_EQ(center().play("sound_hit"), nullptr);
    EXPECT_NE(center().play("sound_hit2"), nullptr); // the limit is per name
    // Just past the 300 ms length: all five plays have ended and given their places back.
    loop.advance(310);
    EXPECT_EQ(center().playing("sound_hit"), 0);
    EXPECT_NE(center().play("sound_hit"), nullptr);
}

TEST_F(SoundCenterTest, CommaAlternativesHaveEqualChances) {
    // A fixed seed makes the choices the same in each run, so the count below cannot fail by
    // chance now and then.
    center().seed(7);
    std::map<std::string, int> seen;
    for (int i = 0; i < 400; ++i) {
        auto s = center().play("sound_hit,sound_hit2");
        ASSERT_TRUE(s);
        seen[s->name()]++;
        loop.advance(310); // let it end, so the per-name limit never interferes
    }
    EXPECT_EQ(seen.size(), 2u);
    // With 400 even draws the expected count is 200 and the standard deviation is 10, so the
    // tolerance is four deviations wide.
    EXPECT_NEAR(seen["sound_hit"], 200, 40);
}

TEST_F(SoundCenterTest, DefaultVolumeFollowsTheGlobalVolumeAndOthersAreKept) {
    center().setGlobalVolume(0.5);
    EXPECT_DOUBLE_EQ(center().play("sound_hit")->volume(), 0.5);
    // A volume given by the caller is taken as it is. Scaled by the global volume it would be
    // 0.45.
    EXPECT_DOUBLE_EQ(center().play("sound_hit", 0.9)->volume(), 0.9);
    EXPECT_DOUBLE_EQ(bgm().volume(), 0.5);
}

TEST_F(SoundCenterTest, AMoSoundWithTwoPassesCompletesTwice) {
    auto s = center().getMoSound("sound_hit");
    int done = 0;
    s->addEventListener(engine::Event::SOUND_COMPLETE, [&](engine::Event&) { ++done; });
    s->play(2);
    // Two passes of 300 ms end at 600. Each pass sends its own SOUND_COMPLETE, so a listener must
    // not take the first one for the end of the play.
    loop.advance(650);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(s->status(), MoSound::STOPPED);
}

TEST_F(SoundCenterTest, MusicChangeFadesOutThenStartsTheNewOneAtTheTargetVolume) {
    center().bgmPlay("sound_bgm0");
    loop.advance(100);
    auto first = bgm().mysound();
    EXPECT_DOUBLE_EQ(first->volume(), 1);
    EXPECT_EQ(bgm().stepInterval(), 30);
    // At 0.06 every 30 ms, going from 1 to 0 takes 17 steps, about 510 ms. The waits of 600 ms in
    // the music tests are chosen to outlast that.
    EXPECT_DOUBLE_EQ(bgm().step(), 0.06);
    // Three quick changes: one fade-out, then only the last music.
    center().bgmPlay("sound_bgm1");
    loop.advance(60);
    center().bgmPlay("sound_bgm2");
    center().bgmPlay("sound_bgm3");
    // The old music is still fading here; the later requests have replaced the one that was
    // waiting, so bgm1 and bgm2 are never heard.
    EXPECT_EQ(bgm().mysound(), first);
    loop.advance(600);
    ASSERT_NE(bgm().mysound(), first);
    EXPECT_EQ(bgm().mysound()->name(), "sound_bgm3");
    // The fade-out ended about 150 ms ago. A fade-in at the same pace would not have reached 1
    // yet, so the new music began at full volume.
    EXPECT_DOUBLE_EQ(bgm().mysound()->volume(), 1);
    EXPECT_EQ(first->status(), MoSound::STOPPED);
}

TEST_F(SoundCenterTest, PlayingTheSameMusicAgainRestartsItFromTheBeginning) {
    center().bgmPlay("sound_bgm0");
    loop.advance(5000);
    center().bgmPlay("sound_bgm0");
    // The fade-out takes about 510 ms of this, so the restarted music has run for roughly 90 ms.
    // Without a restart the position would be near 5600.
    loop.advance(600);
    EXPECT_TRUE(center().bgmIsPlaying());
    ASSERT_TRUE(bgm().mysound()->soundChannel());
    EXPECT_LT(bgm().mysound()->soundChannel()->position(), 200);
}

TEST_F(SoundCenterTest, PauseAndContinueKeepThePosition) {
    center().bgmPlay("sound_bgm1");
    loop.advance(3000);
    center().bgmPause();
    loop.advance(600);
    EXPECT_EQ(bgm().status(), MoSound::PAUSED);
    double at = bgm().mysound()->position();
    // Pausing fades out first and the music runs on meanwhile: 3000 ms plus the fade's 510.
    EXPECT_NEAR(at, 3510, 40);
    loop.advance(5000);
    center().bgmContinue();
    loop.advance(600);
    EXPECT_TRUE(center().bgmIsPlaying());
    EXPECT_DOUBLE_EQ(bgm().mysound()->volume(), 1);
    // The five paused seconds are not counted, and playback resumes at once on bgmContinue, so the
    // whole 600 ms is added even though the volume is still rising for part of it.
    EXPECT_NEAR(bgm().mysound()->soundChannel()->position(), at + 600, 40);
}

TEST_F(SoundCenterTest, StopThenPlayAndPlayDuringAStopsFadeOut) {
    int stops = 0;
    center().bgmPlay("sound_bgm0");
    center().bgmStop([&] { ++stops; });
    loop.advance(600);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(center().bgmIsPlaying());
    EXPECT_EQ(bgm().mysound(), nullptr);
    // Nothing is playing, so there is no fade to wait for: the music starts inside the call, at
    // full volume.
    center().bgmPlay("sound_bgm1");
    EXPECT_TRUE(center().bgmIsPlaying());
    EXPECT_DOUBLE_EQ(bgm().mysound()->volume(), 1);

    center().bgmStop([&] { ++stops; });
    loop.advance(200);
    center().bgmPlay("sound_bgm2"); // the stop becomes a change
    loop.advance(600);
    // The stop's callback still runs once although a play took over its fade-out; a caller waiting
    // for it is not left hanging.
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(bgm().mysound()->name(), "sound_bgm2");
    EXPECT_TRUE(center().bgmIsPlaying());
}

TEST_F(SoundCenterTest, AMissingMusicIsTracedAndChangesNothing) {
    fixtures::TraceCapture log;
    bgm().play(nullptr);
    EXPECT_TRUE(log.contains("[BgmPlayer]播放了为空的BGM!"));
    EXPECT_FALSE(bgm().playing());
}

TEST_F(SoundCenterTest, SoundsComeFromTheSoundManagerByResourceId) {
    // Without a source of its own the centre asks RM::SND(), so the record pushed below is what it
    // finds.
    SoundCenter::setSoundSource(nullptr); // the sound manager
    auto record = std::make_shared<common::ResourceVo>();
    record->id = "sound_click_test";
    record->src = "sound/click.wav";
    record->type = "mp3";
    auto bytes = std::make_shared<engine::SoundBytes>();
    bytes->bytes = soundtest::wav(120);
    record->setData(bytes);
    common::RM::SND()->push(record);
    auto played = center().play("sound_click_test");
    ASSERT_TRUE(played);
    EXPECT_FALSE(played->sound()->ready()); // decoded off the loop, ready on a later turn
    // Advancing by 0 gives the loop a turn to deliver the decoded data without moving the clock.
    loop.advance(0);
    ASSERT_TRUE(played->sound()->ready());
    EXPECT_NEAR(played->sound()->length(), 120, 2);
    EXPECT_EQ(center().getMoSound("sound_click_test")->sound(), played->sound()); // decoded once
    try {
        // An id found nowhere throws, unlike a play over the limit, which returns null.
        center().play("sound_nowhere");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "sound_nowhere的声音文件哪里都没有啊亲!");
    }
}

// The sound manager's sounds decode on worker threads (or in place, in virtual time) and play as
// if decoded at once: the play waits for the data and completes after the sound's length; a file
// that is no sound is logged and its play completes at once.
TEST_F(SoundCenterTest, SoundsDecodedOffTheLoopPlayInFullAndBadFilesStillComplete) {
    SoundCenter::setSoundSource(nullptr);
    struct Case {
        int workers;
        std::string id, bytes;
        double lengthMs; // 0: no sound
    } cases[] = {{0, "sound_off0_test", soundtest::wav(300), 300},
                 {2, "sound_off2_test", soundtest::wav(300), 300},
                 {0, "sound_bad0_test", "this is no sound", 0},
                 {2, "sound_bad2_test", "this is no sound", 0}};
    // Each case has an id of its own, because the sound manager keeps its records and decoded
    // sounds by id, and a second case would otherwise find the first one's.
    for (auto& c : cases) {
        loop.setWorkers(c.workers);
        fixtures::TraceCapture log;
        auto record = std::make_shared<common::ResourceVo>();
        record->id = c.id;
        record->src = "sound/" + c.id + ".mp3";
        record->type = "mp3";
        auto bytes = std::make_shared<engine::SoundBytes>();
        bytes->bytes = c.bytes;
        record->setData(bytes);
        common::RM::SND()->push(record);
        auto s = center().play(c.id);
        ASSERT_TRUE(s) << c.id;
        int done = 0;
        // Added before the loop turns again, so that the completion of a bad file, which comes as
        // soon as decoding fails, is not missed.
        s->addEventListener(engine::Event::SOUND_COMPLETE, [&](engine::Event&) { ++done; });
        // The play counts against its name from the start, before its data is ready.
        EXPECT_EQ(center().playing(c.id), 1) << c.id;
        ASSERT_TRUE(loop.waitUntil([&] { return s->sound()->ready(); })) << c.id;
        if (c.lengthMs > 0) {
            EXPECT_FALSE(s->sound()->failed());
            EXPECT_NEAR(s->sound()->length(), c.lengthMs, 2);
            // 280 ms after the data became ready the sound must still be playing, and 320 ms after
            // it must be over. This shows that the wait for decoding is not taken off its length.
            loop.advance(c.lengthMs - 20);
            EXPECT_EQ(done, 0) << c.id;
            loop.advance(40);
        } else {
            EXPECT_TRUE(s->sound()->failed());
            EXPECT_TRUE(log.contains("cannot decode sound " + c.id)) << log.text();
        }
        EXPECT_EQ(done, 1) << c.id;
        EXPECT_EQ(center().playing(c.id), 0) << c.id;
    }
}

TEST_F(SoundCenterTest, MusicThatCannotBeFetchedEndsInsteadOfRepeatingForever) {
    fixtures::TraceCapture log;
    auto missing = engine::Sound::stream("/nonexistent/varnok/bgm.mp3");
    int stops = 0;
    bgm().play(std::make_shared<MoSound>("sound_bgm_missing", missing), [&] { ++stops; });
    ASSERT_TRUE(loop.waitUntil([&] { return missing->ready(); }, 5000));
    loop.advance(1000); // would never return if every refused pass started the next at once
    EXPECT_EQ(bgm().mysound()->status(), MoSound::STOPPED);
    EXPECT_TRUE(log.contains("bgm.mp3"));
    // An effect the mixer refuses is not counted against its name.
    sounds["sound_empty"] = missing;
    // The fixture's source finds the failed stream already stored under this id and hands it out
    // instead of generating a WAV.
    EXPECT_EQ(center().play("sound_empty"), nullptr);
    EXPECT_EQ(center().playing("sound_empty"), 0);
}
