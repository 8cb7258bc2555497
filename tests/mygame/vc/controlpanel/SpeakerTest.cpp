// The speaker on the control bar's name plate, on the real screens against the real server: it
// shows mute and volume as they are, whatever changed them, with the pointer far from it.
#include "common/center/SoundSettings.h"
#include "common/view/AppLayer.h"
#include "engine/display/Stage.h"
#include "engine/media/Sound.h"
#include "engine/util/Md5.h"
#include "mkit/utils/Saver.h"
#include "mygame/vc/controlpanel/view/ControllerView.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace screentest;
using common::SoundSettings;

namespace {

std::shared_ptr<mygame::ControllerView> controllerBar() {
    for (auto& c : common::AppLayer::app()->LAYER_MENU->children())
        if (auto v = std::dynamic_pointer_cast<mygame::ControllerView>(c))
            return v;
    return nullptr;
}

// The pixels of the stage where the speaker stands, as the screen shows them now.
std::vector<std::uint32_t> shown(Game& game, const engine::DisplayObject& speaker) {
    auto r = speaker.getBounds(nullptr);
    std::vector<std::uint32_t> px;
    for (int y = int(std::floor(r.y)); y < int(std::ceil(r.y + r.height)); ++y)
        for (int x = int(std::floor(r.x)); x < int(std::ceil(r.x + r.width)); ++x)
            px.push_back(game.h.pixel(x, y));
    return px;
}

// Whether the red stroke across a muted speaker is drawn.
bool crossedOut(const std::vector<std::uint32_t>& px) {
    int red = 0;
    for (auto p : px) {
        int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        if (r > 0xa0 && g < 0x80 && b < 0x80)
            ++red;
    }
    return red >= 10;
}

struct SoundBack { // the mixer is the process's: each test leaves it as it found it
    ~SoundBack() {
        engine::Mixer::instance().setMuted(false);
        engine::Mixer::instance().setMasterVolume(1);
    }
};

} // namespace

TEST(Speaker, ShowsMuteAndVolumeWhateverChangedThem) {
    SoundBack back;
    World world;
    servertest::Client(world.port).signUp("听众", world.pics, engine::md5Hex("pw"));
    Game game(world);
    SoundSettings::installKeys(game.h.stage()); // as the launcher does
    game.login("听众", "pw");
    auto bar = controllerBar();
    ASSERT_TRUE(bar && bar->sound);
    game.h.mouseMove(300, 200); // far from the speaker, nothing to hover
    game.h.advance(100);
    const auto loud = shown(game, *bar->sound);
    ASSERT_FALSE(crossedOut(loud));

    const engine::KeyModifiers ctrl{true, false, false};
    const struct {
        const char* what;
        std::uint32_t key; // with Ctrl
        bool muted;
        double volume;
        bool looksLoud; // as at the start
    } steps[] = {
        {"Ctrl+M mutes", SoundSettings::KEY_MUTE, true, 1.0, false},
        {"Ctrl+M again unmutes", SoundSettings::KEY_MUTE, false, 1.0, true},
        {"Ctrl+Down makes it quieter", SoundSettings::KEY_QUIETER, false, 0.9, false},
        {"Ctrl+Up makes it louder again", SoundSettings::KEY_LOUDER, false, 1.0, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        game.h.pressKey(s.key, 0, ctrl);
        game.h.advance(100);
        ASSERT_EQ(SoundSettings::muted(), s.muted);
        ASSERT_DOUBLE_EQ(SoundSettings::volume(), s.volume);
        const auto now = shown(game, *bar->sound);
        EXPECT_EQ(now == loud, s.looksLoud);
        EXPECT_EQ(crossedOut(now), s.muted);
    }
    // What is kept, read at a start, is shown as well.
    mkit::Saver::save(SoundSettings::RECORD, "mute", true);
    SoundSettings::load();
    ASSERT_TRUE(SoundSettings::muted());
    game.h.advance(100);
    EXPECT_TRUE(crossedOut(shown(game, *bar->sound)));
}
