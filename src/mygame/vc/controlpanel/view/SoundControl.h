#pragma once
// The sound control of the controller bar: a small speaker with the volume in bars, crossed out
// when muted. A click mutes or unmutes; the wheel over it makes it louder or quieter. What it
// changes is kept for the next start (common::SoundSettings). It shows the settings as they are
// whatever changed them: the keys, the control itself, or the settings read at start.
#include "engine/display/Sprite.h"

namespace mygame {

class SoundControl : public engine::Sprite {
public:
    static constexpr double SIZE = 22;
    SoundControl();
    void initialize();
    // Draws the settings as they are now.
    void redraw();

private:
    void onClick(engine::Event&);
    void onWheel(engine::Event&);
    void onOver(engine::Event&);
    void onOut(engine::Event&);
    void onChange(engine::Event&);
    bool over_ = false;
};

} // namespace mygame
