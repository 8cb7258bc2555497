// The player's volume and mute: kept in local storage, applied to the mixer at the next start,
// changed by Ctrl+M / Ctrl+Up / Ctrl+Down on the stage and by the control bar's sound control.
#include "common/center/SoundSettings.h"
#include "engine/display/InputEvents.h"
#include "engine/display/Stage.h"
#include "engine/media/Sound.h"
#include "engine/storage/LocalStorage.h"
#include "mygame/vc/controlpanel/view/SoundControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using common::SoundSettings;
using engine::LocalStorage;
using engine::Mixer;
namespace fs = std::filesystem;

namespace {

struct Sound : ::testing::Test {
    fs::path dir = fs::temp_directory_path() /
                   ("varnok-sound-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        Mixer::forceNull(true);
        fs::remove_all(dir);
        LocalStorage::setDirectory(dir);
        Mixer::instance().setMuted(false);
        SoundSettings::load(); // nothing kept: full volume
    }
    void TearDown() override {
        // The settings are the process's: the next test, here or of another suite in this
        // program, starts from full volume with sound, as a first start does.
        SoundSettings::setMuted(false);
        SoundSettings::setVolume(1);
        Mixer::instance().setMuted(false);
        Mixer::instance().setMasterVolume(1);
        LocalStorage::setDirectory(std::nullopt);
        fs::remove_all(dir);
    }
    nlohmann::json kept() { return LocalStorage::read("vnk"); }
};

} // namespace

TEST_F(Sound, ChangesAreAppliedKeptAndReadBackAtTheNextStart) {
    EXPECT_EQ(SoundSettings::volume(), 1);
    SoundSettings::setVolume(0.3);
    SoundSettings::setMuted(true);
    EXPECT_DOUBLE_EQ(Mixer::instance().masterVolume(), 0.3);
    EXPECT_TRUE(Mixer::instance().muted());
    EXPECT_EQ(kept()["volume"], 0.3);
    EXPECT_EQ(kept()["mute"], true);
    // The next start: a fresh mixer state, the kept settings applied.
    Mixer::instance().setMuted(false);
    // Differs from the stored 0.3, so the checks below pass only if load() really applies the
    // record.
    Mixer::instance().setMasterVolume(1);
    SoundSettings::load();
    EXPECT_DOUBLE_EQ(Mixer::instance().masterVolume(), 0.3);
    EXPECT_TRUE(Mixer::instance().muted());
}

TEST_F(Sound, StepsStayWithinTheRangeAndALouderStepUnmutes) {
    for (int i = 0; i < 15; ++i)
        SoundSettings::step(-1);
    EXPECT_EQ(SoundSettings::volume(), 0);
    SoundSettings::setMuted(true);
    SoundSettings::step(1);
    EXPECT_FALSE(SoundSettings::muted());
    for (int i = 0; i < 9; ++i)
        SoundSettings::step(1);
    EXPECT_EQ(SoundSettings::volume(), 1); // ten steps from silence: tenths add up exactly
    EXPECT_EQ(kept()["volume"], 1.0);
    for (int i = 0; i < 5; ++i)
        SoundSettings::step(1);
    EXPECT_EQ(SoundSettings::volume(), 1);
}

TEST_F(Sound, TheVolumeIsKeptAndAppliedInTenths) {
    const struct {
        double given, volume;
    } cases[] = {{0.34, 0.3}, {0.36, 0.4}, {0.06, 0.1}, {0.04, 0}, {0.96, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        SoundSettings::setVolume(c.given);
        EXPECT_EQ(SoundSettings::volume(), c.volume);
        EXPECT_EQ(Mixer::instance().masterVolume(), c.volume);
        EXPECT_EQ(kept()["volume"], c.volume);
        // A fraction kept by hand is read back as the nearest tenth.
        LocalStorage::write("vnk", {{"volume", c.given}});
        SoundSettings::load();
        EXPECT_EQ(SoundSettings::volume(), c.volume);
        EXPECT_EQ(Mixer::instance().masterVolume(), c.volume);
    }
}

TEST_F(Sound, WhatCannotBeReadIsFullVolumeWithSound) {
    const struct {
        const char* what;
        nlohmann::json record;
    } cases[] = {
        {"a text", {{"volume", "loud"}, {"mute", "yes"}}},
        {"out of range", {{"volume", 7}, {"mute", 1}}},
        {"below range", {{"volume", -2}}},
    };
    for (const auto& c : cases) {
        // Written past the setters, as a damaged or hand-edited record would be.
        LocalStorage::write("vnk", c.record);
        Mixer::instance().setMuted(false);
        SoundSettings::load();
        // Either clamping or falling back to the default satisfies these bounds; only the text
        // case is pinned to full volume, after the loop.
        EXPECT_LE(SoundSettings::volume(), 1) << c.what;
        EXPECT_GE(SoundSettings::volume(), 0) << c.what;
        EXPECT_FALSE(SoundSettings::muted()) << c.what;
    }
    LocalStorage::write("vnk", {{"volume", "loud"}});
    SoundSettings::load();
    EXPECT_EQ(SoundSettings::volume(), 1);
}

TEST_F(Sound, KeysOnTheStageAndTheControlChangeThem) {
    auto stage = engine::make<engine::Stage>(200, 100);
    SoundSettings::installKeys(stage);
    auto press = [&](std::uint32_t code, bool ctrl) {
        engine::KeyboardEvent e(engine::KeyboardEvent::KEY_DOWN, code, 0, ctrl);
        stage->dispatchEvent(e);
    };
    press(SoundSettings::KEY_MUTE, false); // a plain M is typing, not a command
    EXPECT_FALSE(SoundSettings::muted());
    press(SoundSettings::KEY_MUTE, true);
    EXPECT_TRUE(SoundSettings::muted());
    press(SoundSettings::KEY_QUIETER, true);
    press(SoundSettings::KEY_QUIETER, true);
    EXPECT_DOUBLE_EQ(SoundSettings::volume(), 0.8);
    // 1 went down to 0.8 in two steps while muted; this one gives 0.9 and lifts the mute.
    press(SoundSettings::KEY_LOUDER, true);
    EXPECT_DOUBLE_EQ(SoundSettings::volume(), 0.9);
    EXPECT_FALSE(SoundSettings::muted());

    auto control = engine::make<mygame::SoundControl>();
    stage->addChild(control);
    engine::MouseEvent click(engine::MouseEvent::CLICK);
    control->dispatchEvent(click);
    EXPECT_TRUE(SoundSettings::muted());
    // The closing -1 is the wheel's delta: one notch down, from 0.9 to 0.8, which leaves the mute
    // from the click in place.
    engine::MouseEvent wheel(engine::MouseEvent::MOUSE_WHEEL, true, 0, 0, 0, 0, false, -1);
    control->dispatchEvent(wheel);
    EXPECT_DOUBLE_EQ(SoundSettings::volume(), 0.8);
    EXPECT_EQ(kept()["mute"], true);
    EXPECT_EQ(kept()["volume"], 0.8);
}
