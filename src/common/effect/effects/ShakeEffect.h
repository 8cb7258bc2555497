#pragma once
// Shakes the target back and forth every frame with shrinking amplitude: the offsets are
// xd (yd) times damping^n cut to whole pixels, positive on even frames and negative on odd ones,
// each undone on the next frame; the effect ends, with the target back at its start, on the
// first frame after the first whose offsets are both below half a pixel. Offsets are undone
// relative to whatever else moved the target in between.
#include "common/effect/BaseEffect.h"
#include "engine/core/Callback.h"

namespace common {

class ShakeEffect : public BaseEffect {
public:
    explicit ShakeEffect(double xd = 10, double yd = 0, double damping = 0.8)
        : xd(xd), yd(yd), damping(damping) {}

    double xd, yd, damping;
    double minxd = 0.5, minyd = 0.5;

    // Stops the shaking at once and puts the target back where it started.
    void stopEffect() override;

protected:
    void doEffect() override;

private:
    void frame();
    void unregister();
    double offX_ = 0, offY_ = 0, factor_ = 0;
    int count_ = 0;
    // The frame driver holds the running effect; the effect keeps only the key to remove it.
    engine::CallbackKey frameKey_;
};

} // namespace common
