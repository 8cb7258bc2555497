/*
 * Moves the target by an alternating offset on each driver callback until the offsets fade out.
 * doEffect() resets the state and registers frame(); the natural end and stopEffect() both
 * unregister it and take the last offset back.
 */
#include "common/effect/effects/ShakeEffect.h"

#include "mkit/driver/EnterFrameDriver.h"

#include <cmath>

namespace common {

void ShakeEffect::doEffect() {
    offX_ = offY_ = 0;
    count_ = 0;
    factor_ = damping;
    auto me = self<ShakeEffect>();
    engine::Callback<> fn = [me] { me->frame(); };
    frameKey_ = fn.key();
    mkit::EnterFrameDriver::getInstance()->regist(std::move(fn));
}

void ShakeEffect::unregister() {
    if (!frameKey_)
        return;
    mkit::EnterFrameDriver::getInstance()->remove(engine::Callback<>::withKey(frameKey_, {}));
    frameKey_ = {};
}

void ShakeEffect::frame() {
    // unregister() drops the driver's reference to this effect, so keep holds it until the method
    // returns.
    auto keep = shared_from_this();
    auto& t = *target;
    t.setPosition(t.x() - offX_, t.y() - offY_);
    // The count_ test lets the first frame through, when both offsets are still 0.
    if (count_ != 0 && std::abs(offX_) < minxd && std::abs(offY_) < minyd) {
        offX_ = offY_ = 0;
        unregister();
        effectComplete();
        return;
    }
    double sign = count_ % 2 == 0 ? 1 : -1;
    // With xd 10 and damping 0.8 the offsets run 8, -6, 5, -4, 3.
    offX_ = sign * std::trunc(xd * factor_);
    offY_ = sign * std::trunc(yd * factor_);
    t.setPosition(t.x() + offX_, t.y() + offY_);
    factor_ *= damping;
    ++count_;
}

void ShakeEffect::stopEffect() {
    if (effecting() && frameKey_) {
        auto keep = shared_from_this();
        unregister();
        target->setPosition(target->x() - offX_, target->y() - offY_);
        offX_ = offY_ = 0;
    }
    BaseEffect::stopEffect();
}

} // namespace common
