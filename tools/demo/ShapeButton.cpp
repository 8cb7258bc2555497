/*
 * Draws a button from two pointer flags and an icon. Each pointer event changes the flags and
 * redraws the whole picture, so a new look needs only a change of state and a redraw. Icons are
 * laid out in fractions of the size, while the corner radius, plate outline and pressed shift are
 * fixed in pixels.
 */
#include "ShapeButton.h"

#include "engine/display/InputEvents.h"

namespace demo {

using engine::MouseEvent;

ShapeButton::ShapeButton(Icon icon, double size) : icon_(icon), size_(size) {
    setButtonMode(true);
    setMouseChildren(false);
}

void ShapeButton::initialize() {
    // Bound through the owning pointer, so the listeners hold the button weakly.
    auto me = self<ShapeButton>();
    addEventListener(MouseEvent::ROLL_OVER, engine::bind(me, &ShapeButton::onOver));
    addEventListener(MouseEvent::ROLL_OUT, engine::bind(me, &ShapeButton::onOut));
    addEventListener(MouseEvent::MOUSE_DOWN, engine::bind(me, &ShapeButton::onDown));
    addEventListener(MouseEvent::MOUSE_UP, engine::bind(me, &ShapeButton::onUp));
    redraw();
}

void ShapeButton::setIcon(Icon icon) {
    icon_ = icon;
    redraw();
}

void ShapeButton::onOver(engine::Event&) {
    over_ = true;
    redraw();
}

void ShapeButton::onOut(engine::Event&) {
    // A release outside does not reach this button as MOUSE_UP, so leaving clears the pressed look
    // as well; otherwise it would stay dark.
    over_ = down_ = false;
    redraw();
}

void ShapeButton::onDown(engine::Event&) {
    down_ = true;
    redraw();
}

void ShapeButton::onUp(engine::Event&) {
    down_ = false;
    redraw();
}

void ShapeButton::redraw() {
    auto& g = graphics();
    // Drawing adds to what is there, so the old picture goes first.
    g.clear();
    const double s = size_;
    // Pressed wins over hovered for the plate, while the outline goes by hover alone.
    const std::uint32_t plate = down_ ? 0x1d3b5a : over_ ? 0x4f86c0 : 0x2f5f8f;
    g.lineStyle(1.5, over_ ? 0xffffff : 0x9cc3e6, 0.9);
    g.beginFill(plate, 0.95);
    g.drawRoundRect(0, 0, s, s, 10);
    g.endFill();
    // Ends the plate's outline, or the filled icons would get one too.
    g.lineStyle();
    // Added to positions only, not to widths or heights, so the icon moves without changing size.
    const double o = down_ ? 1 : 0; // the icon sinks a little while pressed
    const std::uint32_t ink = 0xf4f8fc;
    switch (icon_) {
    case Icon::Play:
        g.beginFill(ink);
        g.moveTo(s * 0.36 + o, s * 0.26 + o);
        g.lineTo(s * 0.74 + o, s * 0.5 + o);
        g.lineTo(s * 0.36 + o, s * 0.74 + o);
        g.lineTo(s * 0.36 + o, s * 0.26 + o);
        g.endFill();
        break;
    case Icon::Pause:
        g.beginFill(ink);
        g.drawRect(s * 0.3 + o, s * 0.26 + o, s * 0.14, s * 0.48);
        g.drawRect(s * 0.56 + o, s * 0.26 + o, s * 0.14, s * 0.48);
        g.endFill();
        break;
    case Icon::Shuffle:
        g.beginFill(ink);
        g.drawCircle(s * 0.3 + o, s * 0.35 + o, s * 0.07);
        g.drawCircle(s * 0.62 + o, s * 0.28 + o, s * 0.07);
        g.drawCircle(s * 0.45 + o, s * 0.55 + o, s * 0.07);
        g.drawCircle(s * 0.7 + o, s * 0.7 + o, s * 0.07);
        g.drawCircle(s * 0.28 + o, s * 0.72 + o, s * 0.07);
        g.endFill();
        break;
    case Icon::Grid:
        g.beginFill(ink);
        // At size 36 the cells start at 9.72 and 19.08 and are 7.2 wide, which leaves equal
        // margins of 9.72 on both sides.
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                g.drawRect(s * (0.27 + 0.26 * i) + o, s * (0.27 + 0.26 * j) + o, s * 0.2, s * 0.2);
        g.endFill();
        break;
    case Icon::Music: // a pair of quavers under one beam
        g.beginFill(ink);
        g.drawEllipse(s * 0.22 + o, s * 0.62 + o, s * 0.2, s * 0.15);
        g.drawEllipse(s * 0.56 + o, s * 0.56 + o, s * 0.2, s * 0.15);
        g.drawRect(s * 0.36 + o, s * 0.26 + o, s * 0.06, s * 0.44);
        g.drawRect(s * 0.70 + o, s * 0.2 + o, s * 0.06, s * 0.44);
        g.moveTo(s * 0.36 + o, s * 0.26 + o);
        g.lineTo(s * 0.76 + o, s * 0.2 + o);
        g.lineTo(s * 0.76 + o, s * 0.3 + o);
        g.lineTo(s * 0.36 + o, s * 0.36 + o);
        g.lineTo(s * 0.36 + o, s * 0.26 + o);
        g.endFill();
        break;
    case Icon::Panel: // a window with its title bar
        g.beginFill(ink);
        g.drawRect(s * 0.24 + o, s * 0.26 + o, s * 0.52, s * 0.12);
        g.endFill();
        g.lineStyle(s * 0.06, ink);
        g.drawRect(s * 0.27 + o, s * 0.3 + o, s * 0.46, s * 0.42);
        g.lineStyle();
        break;
    }
}

} // namespace demo
