/*
 * Gives the target a full tint, then tweens the tint to 0 and reports the end through
 * effectComplete().
 */
#include "common/effect/effects/FlashEffect.h"

#include "engine/tween/Tween.h"

namespace common {

void FlashEffect::doEffect() {
    auto ct = engine::ColorTransform::tint(color, 1);
    // tint() returns a fresh transform, so the target's alpha terms must be carried over.
    ct.alphaMultiplier = target->colorTransform().alphaMultiplier;
    ct.alphaOffset = target->colorTransform().alphaOffset;
    target->setColorTransform(ct);
    auto me = self<FlashEffect>();
    engine::Tween::to(target, {{"tint", 0}}, time * 1000,
                      {.onComplete = [me] { me->effectComplete(); }, .tintColor = color});
}

} // namespace common
