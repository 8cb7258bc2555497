#pragma once
// A control-bar button drawn only with vector shapes: a rounded plate with an icon, lighter while
// the pointer is over it and darker while it is pressed.
#include "engine/display/Sprite.h"

namespace demo {

enum class Icon { Play, Pause, Shuffle, Grid, Music, Panel };

class ShapeButton : public engine::Sprite {
public:
    explicit ShapeButton(Icon icon, double size = 36);
    void initialize(); // listens to its own pointer events (called by make)

    Icon icon() const { return icon_; }
    void setIcon(Icon icon);
    bool hovered() const { return over_; }
    bool pressed() const { return down_; }

private:
    void onOver(engine::Event&);
    void onOut(engine::Event&);
    void onDown(engine::Event&);
    void onUp(engine::Event&);
    void redraw();

    Icon icon_;
    double size_;
    bool over_ = false, down_ = false;
};

} // namespace demo
