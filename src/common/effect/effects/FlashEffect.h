#pragma once
// The target turns fully into `color` at once (keeping its opacity) and tweens back to its own
// colours.
#include "common/effect/BaseEffect.h"

#include <cstdint>

namespace common {

class FlashEffect : public BaseEffect {
public:
    explicit FlashEffect(double timeMs = 900, std::uint32_t color = 0xFFFFFF)
        : time(timeMs / 1000), color(color) {}

    double time; // seconds
    std::uint32_t color;

protected:
    void doEffect() override;
};

} // namespace common
