#pragma once
// The server clock in whole seconds, counted from the second driver's ticks, and functions run
// when the clock reaches a given second.
//
// A function scheduled again for the same second keeps one entry and takes the newest `once`
// flag. Scheduled functions of one second run in the order they were scheduled.
#include "mkit/utils/core/Singleton.h"

#include "engine/core/Callback.h"

#include <cstdint>
#include <map>
#include <vector>

namespace mkit {

class ClockDriver : public SingletonOf<ClockDriver> {
public:
    ClockDriver();
    ~ClockDriver() override;
    void initialize() { startup(); }

    // Registers the clock with the second driver, which counts one second at once.
    void startup();
    void regist(std::int32_t timestamp, engine::Callback<> fn, bool once = true);
    void remove(std::int32_t timestamp, const engine::Callback<>& fn);
    void removeTimestamp(std::int32_t timestamp);
    // Registrations scheduled for a second.
    std::size_t scheduled(std::int32_t timestamp) const;

    std::int32_t timestamp = 0;

private:
    struct Registration {
        engine::Callback<> fn;
        bool once;
    };
    void onSecond();

    std::map<std::int32_t, std::vector<Registration>> schedule_;
    engine::Callback<> secondFn_;
};

} // namespace mkit
