#pragma once
// Common durations in seconds.

namespace mkit {

struct Seconder {
    static constexpr int MIN = 60;
    static constexpr int QUART = 900;
    static constexpr int HALF = 1800;
    static constexpr int HOUR = 3600;
    static constexpr int HOUR_12 = 43200;
    static constexpr int DAY = 86400;
};

} // namespace mkit
