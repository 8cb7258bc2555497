#include "mkit/driver/EnterFrameDriver.h"

#include "engine/core/Loop.h"
#include "engine/display/FrameBroadcast.h"

namespace mkit {
namespace {
// Whole milliseconds, so that the intervals add up to the elapsed time without drift.
std::uint64_t nowMs() {
    return engine::Loop::exists() ? static_cast<std::uint64_t>(engine::Loop::current().now()) : 0;
}
} // namespace

EnterFrameDriver::EnterFrameDriver() = default;

EnterFrameDriver::~EnterFrameDriver() = default;

void EnterFrameDriver::startup() {
    if (!ticker_) {
        ticker_ = engine::make<engine::Shape>();
        // The shape is owned by this driver, so its listener never outlives it.
        ticker_->addEventListener(engine::Event::ENTER_FRAME,
                                  [this](engine::Event&) { onFrame(); });
    }
    engine::FrameBroadcast::attachToLoop();
    lastTick_ = nowMs();
}

void EnterFrameDriver::regist(engine::Callback<> fn) {
    functions_.add(std::move(fn));
}

void EnterFrameDriver::remove(const engine::Callback<>& fn) {
    functions_.remove(fn);
}

void EnterFrameDriver::onFrame() {
    std::uint64_t now = nowMs();
    // A clock that went back (a new loop) counts as no time.
    frameSpaceTime = static_cast<std::uint32_t>(now >= lastTick_ ? now - lastTick_ : 0);
    lastTick_ = now;
    functions_.callAll();
}

} // namespace mkit
