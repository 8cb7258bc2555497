#pragma once
// Turns the frame tick into calls of the registered functions and measures the time between two
// ticks (`frameSpaceTime`, milliseconds, from the loop's clock).
//
// Within one tick the functions run in the order they were registered; a function registered
// during a tick is first called at the next tick, one removed during a tick is not called again.
#include "engine/display/Shape.h"
#include "mkit/utils/core/CallbackSet.h"
#include "mkit/utils/core/Singleton.h"

#include <cstdint>
#include <memory>

namespace mkit {

class EnterFrameDriver : public SingletonOf<EnterFrameDriver> {
public:
    static inline std::uint32_t frameSpaceTime = 0;

    EnterFrameDriver();
    ~EnterFrameDriver() override;
    void initialize() { startup(); }

    void startup();
    void regist(engine::Callback<> fn);
    void remove(const engine::Callback<>& fn);
    std::size_t size() const { return functions_.size(); }

private:
    void onFrame();

    std::uint64_t lastTick_ = 0;
    CallbackSet<> functions_;
    // Kept off screen; only receives frame ticks.
    std::shared_ptr<engine::Shape> ticker_;
};

} // namespace mkit
