#include "mkit/driver/SecondDriver.h"

#include "mkit/driver/EnterFrameDriver.h"

namespace mkit {

SecondDriver::SecondDriver() : frameFn_([this] { onFrame(); }) {}

SecondDriver::~SecondDriver() {
    // The frame driver must not keep calling a driver that is gone.
    if (auto frames = Singleton::getInstance<EnterFrameDriver>())
        frames->remove(frameFn_);
}

void SecondDriver::startup() {
    EnterFrameDriver::getInstance()->regist(frameFn_);
}

void SecondDriver::regist(engine::Callback<> fn) {
    if (!fn)
        return;
    functions_.add(fn);
    fn();
}

void SecondDriver::remove(const engine::Callback<>& fn) {
    functions_.remove(fn);
}

void SecondDriver::onFrame() {
    accumulator_ += EnterFrameDriver::frameSpaceTime;
    while (accumulator_ > 1000) { // exactly 1000 waits for the next frame
        accumulator_ -= 1000;
        functions_.callAll();
    }
}

} // namespace mkit
