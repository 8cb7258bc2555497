/*
 * Draws a speaker icon in code and turns mouse input into calls on the shared SoundSettings. Click
 * and wheel handlers never redraw by themselves: the settings' CHANGE event comes back through
 * onChange, which does. Only the hover state lives in the control, so the roll-over handlers set
 * it and redraw directly.
 */
#include "mygame/vc/controlpanel/view/SoundControl.h"

#include "common/center/SoundSettings.h"
#include "engine/display/InputEvents.h"
#include "engine/event/EventDispatcher.h"

#include <algorithm>
#include <cmath>

namespace mygame {

using engine::MouseEvent;

SoundControl::SoundControl() {
    setName("SoundControl");
    setButtonMode(true);
    setMouseChildren(false);
}

void SoundControl::initialize() {
    auto me = self<SoundControl>();
    addEventListener(MouseEvent::CLICK, engine::bind(me, &SoundControl::onClick));
    addEventListener(MouseEvent::MOUSE_WHEEL, engine::bind(me, &SoundControl::onWheel));
    addEventListener(MouseEvent::ROLL_OVER, engine::bind(me, &SoundControl::onOver));
    addEventListener(MouseEvent::ROLL_OUT, engine::bind(me, &SoundControl::onOut));
    // Whatever changes the settings (Ctrl+M, Ctrl+Up/Down, this control), the speaker shows it.
    common::SoundSettings::events().addEventListener(common::SoundSettings::CHANGE,
                                                     engine::bind(me, &SoundControl::onChange));
    redraw();
}

void SoundControl::onChange(engine::Event&) {
    redraw();
}

void SoundControl::onClick(engine::Event&) {
    common::SoundSettings::toggleMute();
}

void SoundControl::onWheel(engine::Event& e) {
    auto* wheel = dynamic_cast<MouseEvent*>(&e);
    // Without this check a zero delta would count as a step down, because the choice below turns
    // everything that is not positive into -1.
    if (!wheel || wheel->delta == 0)
        return;
    // One event is one step whatever its size: a delta of 3 gives 1, a delta of -5 gives -1.
    common::SoundSettings::step(wheel->delta > 0 ? 1 : -1);
}

void SoundControl::onOver(engine::Event&) {
    over_ = true;
    redraw();
}

void SoundControl::onOut(engine::Event&) {
    over_ = false;
    redraw();
}

void SoundControl::redraw() {
    const bool muted = common::SoundSettings::muted();
    const double volume = common::SoundSettings::volume();
    const double s = SIZE;
    auto& g = graphics();
    g.clear();
    g.lineStyle(1, over_ ? 0xffffff : 0x8a96a8, 0.9);
    g.beginFill(over_ ? 0x3a4658 : 0x222a36, 0.85);
    g.drawRoundRect(0, 0, s, s, 6);
    g.endFill();
    // Ends the border's line style, so that the speaker and the bars are filled without an
    // outline.
    g.lineStyle();
    const std::uint32_t ink = muted ? 0x8a96a8 : 0xf0f4f8;
    // The speaker: a box and its cone.
    g.beginFill(ink);
    g.drawRect(s * 0.16, s * 0.38, s * 0.14, s * 0.24);
    g.moveTo(s * 0.30, s * 0.38);
    g.lineTo(s * 0.48, s * 0.22);
    g.lineTo(s * 0.48, s * 0.78);
    g.lineTo(s * 0.30, s * 0.62);
    g.lineTo(s * 0.30, s * 0.38);
    g.endFill();
    // The volume in tenths: five bars, each lit for a fifth, its lower half for an odd tenth, so
    // that every step of Ctrl+Up/Down shows.
    const int tenths = static_cast<int>(std::lround(volume * 10));
    for (int i = 0; i < 5; ++i) {
        const double h = s * (0.12 + 0.1 * i), x = s * (0.56 + 0.08 * i), w = s * 0.05;
        // At volume 0.7 tenths is 7: bars 0 to 2 clamp to 2 (full), bar 3 gets 1 (lower half) and
        // bar 4 clamps from -1 to 0 (unlit).
        const int lit = std::clamp(tenths - 2 * i, 0, 2);
        g.beginFill(lit == 2 ? ink : 0x4a5568, lit == 2 ? 1.0 : 0.8);
        g.drawRect(x, s * 0.8 - h, w, h);
        g.endFill();
        if (lit == 1) {
            g.beginFill(ink);
            g.drawRect(x, s * 0.8 - h / 2, w, h / 2);
            g.endFill();
        }
    }
    // Drawn last so that the stroke lies over the speaker and the bars.
    if (muted) {
        g.lineStyle(2, 0xe05050);
        g.moveTo(s * 0.18, s * 0.18);
        g.lineTo(s * 0.82, s * 0.82);
        g.lineStyle();
    }
}

} // namespace mygame
