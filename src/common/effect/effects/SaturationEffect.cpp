/*
 * Tweens a saturation value and, on each update, swaps a fresh colour matrix into the target's
 * filter list, leaving the other filters in their places.
 */
#include "common/effect/effects/SaturationEffect.h"

#include "engine/core/WeakCall.h"
#include "engine/tween/Tween.h"

namespace common {

engine::ColorMatrixFilter::Values SaturationEffect::matrixOf(double s) {
    // The weights add up to 1, so greys keep their brightness; at 0.5 the red row is 0.6543,
    // 0.3047, 0.041.
    const double r = (1 - s) * 0.3086, g = (1 - s) * 0.6094, b = (1 - s) * 0.082;
    return {r + s, g, b, 0, 0, r, g + s, b, 0, 0, r, g, b + s, 0, 0, 0, 0, 0, 1, 0};
}

void SaturationEffect::apply(double s) {
    // The target keeps copies of its filters: ours is the colour matrix we set last.
    auto filters = target->filters();
    auto m = matrixOf(s);
    // Our filter is found by its exact matrix, so current_ may change only after the search; if it
    // is gone, a new one is appended.
    bool replaced = false;
    if (placed_)
        for (auto& f : filters)
            if (auto* cm = dynamic_cast<engine::ColorMatrixFilter*>(f.get());
                cm && cm->matrix == current_) {
                f = std::make_shared<engine::ColorMatrixFilter>(m);
                replaced = true;
                break;
            }
    if (!replaced)
        filters.push_back(std::make_shared<engine::ColorMatrixFilter>(m));
    current_ = m;
    placed_ = true;
    target->setFilters(std::move(filters));
}

void SaturationEffect::doEffect() {
    apply(1);
    // The completion callback's strong pointer keeps the effect alive, as the update callback
    // holds it weakly.
    auto me = self<SaturationEffect>();
    engine::Tween::value(target, static_cast<const void*>(target.get()), "saturation", 1,
                         saturation, time * 1000, engine::weakCall(me, &SaturationEffect::apply),
                         {.onComplete = [me] { me->effectComplete(); }});
}

} // namespace common
