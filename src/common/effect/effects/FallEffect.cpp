/*
 * Moves the target from a frame callback and ends through a separate timer. The speeds are
 * therefore per frame, while the duration is in milliseconds whatever the frame rate.
 */
#include "common/effect/effects/FallEffect.h"

#include "mkit/driver/EnterFrameDriver.h"
#include "mkit/driver/StageDriver.h"

#include <cmath>

namespace common {

FallEffect::~FallEffect() {
    // The loop may already be gone at shutdown, so it is checked before the timer is cleared.
    if (timer_ && engine::Loop::exists())
        engine::Loop::current().clearTimer(timer_);
}

void FallEffect::doEffect() {
    auto me = self<FallEffect>();
    // The driver and the timer hold the effect until its end, whoever else keeps it.
    engine::Callback<> fn = [me] { me->frame(); };
    // The key is taken before fn is moved into the driver, as end needs it to remove the callback.
    frameKey_ = fn.key();
    timer_ = engine::Loop::current().setTimeout(
        time_, [me] { me->end(); }, "FallEffect");
    mkit::EnterFrameDriver::getInstance()->regist(std::move(fn));
}

void FallEffect::frame() {
    auto& t = *target;
    // The move uses the speed from before this frame's gravity: from rest with g 0.4 the target
    // has fallen 0, 0.4 and 1.2 after three frames.
    double x = t.x() + xspd, y = t.y() + yspd;
    yspd += g_;
    if (border_) {
        if (auto stage = mkit::StageDriver::stage()) {
            double w = stage->stageWidth(), h = stage->stageHeight();
            if (x < 0) {
                // The sign is set by the edge that was hit instead of being flipped, so the target
                // is always sent back inwards.
                xspd = std::abs(xspd);
                x = 0;
            } else if (x + t.width() > w) {
                xspd = -std::abs(xspd);
                x = w - t.width();
            }
            if (y < 0) {
                yspd = std::abs(yspd);
                y = 0;
            } else if (y + t.height() > h) {
                yspd = -std::abs(yspd) * 0.8;
                y = h - t.height();
            }
        }
    }
    t.setPosition(x, y);
}

void FallEffect::end() {
    timer_ = 0;
    // Removing the frame callback drops a reference to this effect, so one is held here until
    // effectComplete has returned.
    auto keep = shared_from_this();
    mkit::EnterFrameDriver::getInstance()->remove(engine::Callback<>::withKey(frameKey_, {}));
    frameKey_ = {};
    effectComplete();
}

} // namespace common
