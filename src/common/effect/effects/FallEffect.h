#pragma once
// Moves the target every frame with a speed and a gravity for `time` ms; with `border` it bounces
// off the stage's edges (its x and y taken as stage coordinates), the floor taking a fifth of the
// vertical speed. The target stays where it has fallen to.
#include "common/effect/BaseEffect.h"
#include "engine/core/Callback.h"
#include "engine/core/Loop.h"

namespace common {

class FallEffect : public BaseEffect {
public:
    explicit FallEffect(double timeMs = 2000, double xspd = 0, double yspd = 0, double g = 0.4,
                        bool border = false)
        : xspd(xspd), yspd(yspd), time_(timeMs), g_(g), border_(border) {}
    ~FallEffect() override;

    double xspd, yspd;

protected:
    void doEffect() override;

private:
    void frame();
    void end();
    double time_, g_;
    bool border_;
    // The frame driver holds the running effect; the effect keeps only the key to remove it.
    engine::CallbackKey frameKey_;
    engine::Loop::TimerId timer_ = 0;
};

} // namespace common
