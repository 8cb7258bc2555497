/*
 * Chains the effects by starting each one from the completion of the one before.
 */
#include "common/effect/LinkEffect.h"

namespace common {

void LinkEffect::next() {
    if (index_ >= list_.size()) {
        effectComplete();
        return;
    }
    // The index advances before the start, since an effect that ends at once re-enters next from
    // within startEffect.
    auto e = list_[index_++];
    auto me = self<LinkEffect>();
    e->startEffect(target, [me] { me->next(); });
}

} // namespace common
