/*
 * Holds the player's volume in one process-wide slot, while mute lives in the mixer itself. A
 * setter changes the value, hands it to the mixer, saves it and sends CHANGE last, so a listener
 * that reads the settings back sees the new state. Keys and steps go through the same setters;
 * load applies the stored record without saving.
 */
#include "common/center/SoundSettings.h"

#include "engine/display/InputEvents.h"
#include "engine/display/Stage.h"
#include "engine/event/EventDispatcher.h"
#include "engine/media/Sound.h"
#include "mkit/utils/Saver.h"

#include <algorithm>
#include <cmath>

namespace common {
namespace {

double& volumeSlot() {
    static double v = 1;
    return v;
}

// Tenths only: ten presses from silence reach exactly 1.
double tidy(double v) {
    // The clamp stops a step past either end: up from 1 gives 1.1 and ends at 1, down from 0 gives
    // -0.1 and ends at 0.
    return std::clamp(std::round(v * 10) / 10, 0.0, 1.0);
}

// Over everything the mixer plays, whatever volume the game gives a sound.
void applyVolume() {
    engine::Mixer::instance().setMasterVolume(volumeSlot());
}

void changed() {
    engine::Event e(SoundSettings::CHANGE);
    SoundSettings::events().dispatchEvent(e);
}

} // namespace

void SoundSettings::load() {
    auto v = mkit::Saver::get(RECORD, "volume");
    volumeSlot() =
        v && v->is_number() && std::isfinite(v->get<double>()) ? tidy(v->get<double>()) : 1.0;
    applyVolume();
    auto m = mkit::Saver::get(RECORD, "mute");
    // Only a kept true acts here; a kept false leaves the mixer as it is, so a mute already set
    // for this run is not lifted.
    if (m && m->is_boolean() && m->get<bool>())
        engine::Mixer::instance().setMuted(true);
    changed();
}

engine::EventDispatcher& SoundSettings::events() {
    // Lives as long as the process: listeners hold their objects weakly (engine::bind).
    static const auto dispatcher = std::make_shared<engine::EventDispatcher>();
    return *dispatcher;
}

double SoundSettings::volume() {
    return volumeSlot();
}

bool SoundSettings::muted() {
    return engine::Mixer::instance().muted();
}

void SoundSettings::setVolume(double v) {
    // std::clamp would let NaN through, so a value that is not finite becomes full volume before
    // it reaches the mixer or the record.
    volumeSlot() = std::isfinite(v) ? tidy(v) : 1.0;
    applyVolume();
    mkit::Saver::save(RECORD, "volume", volumeSlot());
    changed();
}

void SoundSettings::setMuted(bool m) {
    engine::Mixer::instance().setMuted(m);
    mkit::Saver::save(RECORD, "mute", m);
    changed();
}

void SoundSettings::toggleMute() {
    setMuted(!muted());
}

void SoundSettings::step(int direction) {
    // Stepping up from mute sends CHANGE twice, once from each setter; stepping down leaves mute
    // on.
    if (direction > 0 && muted())
        setMuted(false);
    setVolume(volume() + (direction > 0 ? STEP : -STEP));
}

void SoundSettings::installKeys(const std::shared_ptr<engine::Stage>& stage) {
    if (!stage)
        return;
    stage->addEventListener<engine::KeyboardEvent>(engine::KeyboardEvent::KEY_DOWN,
                                                   [](engine::KeyboardEvent& e) {
                                                       if (!e.ctrlKey || e.altKey)
                                                           return;
                                                       if (e.keyCode == KEY_MUTE)
                                                           toggleMute();
                                                       else if (e.keyCode == KEY_LOUDER)
                                                           step(1);
                                                       else if (e.keyCode == KEY_QUIETER)
                                                           step(-1);
                                                   });
}

} // namespace common
