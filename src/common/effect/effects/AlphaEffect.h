#pragma once
// Tweens the target's opacity to `alpha`.
#include "common/effect/BaseEffect.h"

namespace common {

class AlphaEffect : public BaseEffect {
public:
    explicit AlphaEffect(double timeMs = 900, double alpha = 0)
        : time(timeMs / 1000), alpha(alpha) {}

    double time; // seconds
    double alpha;

protected:
    void doEffect() override;
};

} // namespace common
