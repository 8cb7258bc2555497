#pragma once
// Time source of the servers. Every time-dependent rule (cool-downs, protection, respawn, chat
// rate limits) reads the clock through this, so tests can set the time instead of waiting.
#include <chrono>
#include <cstdint>
#include <functional>

namespace server {

// Milliseconds since the Unix epoch.
using Clock = std::function<std::int64_t()>;

inline Clock systemClock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
}

} // namespace server
