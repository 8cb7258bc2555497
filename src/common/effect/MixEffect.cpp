/*
 * Starts all effects in one loop and counts their completions.
 */
#include "common/effect/MixEffect.h"

namespace common {

void MixEffect::doEffect() {
    if (list_.empty()) {
        effectComplete();
        return;
    }
    auto me = self<MixEffect>();
    auto list = list_;
    // An effect that ends within its start only raises the count, to 1 of 3 for example, so the
    // mix still waits for the others.
    for (auto& e : list)
        e->startEffect(target, [me] { me->oneDone(); });
}

void MixEffect::oneDone() {
    if (++count_ == list_.size())
        effectComplete();
}

} // namespace common
