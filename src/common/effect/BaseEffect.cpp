/*
 * Keeps the running state and the completion function that the effect variants share.
 */
#include "common/effect/BaseEffect.h"

namespace common {

void BaseEffect::startEffect(std::shared_ptr<engine::DisplayObject> t, Complete complete) {
    target = std::move(t);
    onComplete = std::move(complete);
    effecting_ = true;
    doEffect();
}

void BaseEffect::stopEffect() {
    onComplete = nullptr;
    effecting_ = false;
}

void BaseEffect::effectComplete() {
    effecting_ = false;
    if (!onComplete)
        return;
    // Moved out and cleared before the call, because the function may start this effect again and
    // set a new completion.
    auto fn = std::move(onComplete);
    onComplete = nullptr;
    fn();
}

} // namespace common
