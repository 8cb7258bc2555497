/*
 * Fades through a tween whose completion holds the effect; the time goes back to milliseconds, so
 * 0.9 becomes 900.
 */
#include "common/effect/effects/AlphaEffect.h"

#include "engine/tween/Tween.h"

namespace common {

void AlphaEffect::doEffect() {
    auto me = self<AlphaEffect>();
    engine::Tween::to(target, {{"alpha", alpha}}, time * 1000,
                      {.onComplete = [me] { me->effectComplete(); }});
}

} // namespace common
