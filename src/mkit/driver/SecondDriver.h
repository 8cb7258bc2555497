#pragma once
// Turns the measured frame intervals into one call of the registered functions per elapsed second.
// It has no timer of its own: a slow frame yields the missed seconds at once.
#include "mkit/utils/core/CallbackSet.h"
#include "mkit/utils/core/Singleton.h"

#include <cstdint>

namespace mkit {

class SecondDriver : public SingletonOf<SecondDriver> {
public:
    SecondDriver();
    ~SecondDriver() override;
    void initialize() { startup(); }

    void startup();
    // Registers the function (once) and calls it at once, whether it was registered already or not.
    void regist(engine::Callback<> fn);
    void remove(const engine::Callback<>& fn);
    std::uint32_t accumulator() const { return accumulator_; }

private:
    void onFrame();

    CallbackSet<> functions_;
    std::uint64_t accumulator_ = 0;
    engine::Callback<> frameFn_;
};

} // namespace mkit
