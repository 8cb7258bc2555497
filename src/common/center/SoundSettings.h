#pragma once
// The player's sound settings: the volume (0 to 1, in tenths) and mute. They are kept in the
// local storage record "vnk" (keys "volume" and "mute"), so that the next start plays as the last
// one ended, and they act on the mixer's own volume over every sound (effects and music, whatever
// volume the game gives them) and on its mute. `--mute` on the command line mutes one run without
// changing what is kept.
#include <cstdint>
#include <memory>

namespace engine {
class EventDispatcher;
class Stage;
} // namespace engine

namespace common {

struct SoundSettings {
    static constexpr const char* RECORD = "vnk";
    static constexpr double STEP = 0.1;

    // Applies what is kept (a missing or unreadable value: full volume, sound on).
    static void load();
    static double volume();
    static bool muted();
    // Each of these applies the change at once and keeps it.
    static void setVolume(double v);
    static void setMuted(bool m);
    static void toggleMute();
    // One step louder (+1) or quieter (-1); a step up from mute also unmutes.
    static void step(int direction);

    // Sends CHANGE after every change above and after load(), whatever made it (a key, the
    // control bar, the start), so that what shows the settings can draw them anew.
    static constexpr const char* CHANGE = "soundSettingsChange";
    static engine::EventDispatcher& events();

    // The keys on the stage, whatever has focus: Ctrl+M mutes or unmutes, Ctrl+Up and Ctrl+Down
    // make it louder or quieter.
    static void installKeys(const std::shared_ptr<engine::Stage>& stage);
    static constexpr std::uint32_t KEY_MUTE = 77, KEY_LOUDER = 38, KEY_QUIETER = 40;
};

} // namespace common
