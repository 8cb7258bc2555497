#pragma once
// Tweens a colour-matrix filter on the target from full saturation to `saturation` (0 grey, 1
// unchanged). The filter stays on the target after the end; at 0 it is the grey filter that
// Filter::colorration removes.
#include "common/effect/BaseEffect.h"
#include "engine/display/Filters.h"

namespace common {

class SaturationEffect : public BaseEffect {
public:
    explicit SaturationEffect(double timeMs = 900, double saturation = 0)
        : time(timeMs / 1000), saturation(saturation) {}

    double time; // seconds
    double saturation;

    // The colour matrix of a saturation (luminance weights 0.3086, 0.6094, 0.082).
    static engine::ColorMatrixFilter::Values matrixOf(double saturation);

protected:
    void doEffect() override;

private:
    void apply(double s);
    engine::ColorMatrixFilter::Values current_ = engine::ColorMatrixFilter::identity();
    bool placed_ = false;
};

} // namespace common
