#pragma once
// A drifting, blinking block of the login background: it jumps to a random point of the stage
// with a random scale, fades in over 0.74 s, fades out over 0.74 s and jumps again, drifting left
// meanwhile (small blocks slower). Once `play` is off it stops drifting and, after its current
// fade, stays shown.
#include "common/effect/effects/AlphaEffect.h"
#include "engine/display/Bitmap.h"
#include "mkit/display/MoSprite.h"

#include <memory>

namespace mygame {

class AlphaBlock : public mkit::MoSprite {
public:
    static constexpr double FADE_MS = 740;

    void initialize();
    ~AlphaBlock() override;

    bool play() const { return play_; }
    void setPlay(bool v);

    std::shared_ptr<engine::Bitmap> bm;
    std::shared_ptr<common::AlphaEffect> effect;

    void dispose() override;

private:
    void jump();
    void fadeOut();
    void fadeIn();
    void onFrame();

    bool play_ = true;
    bool drifting_ = false;
};

} // namespace mygame
