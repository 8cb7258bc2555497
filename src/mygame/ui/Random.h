#pragma once
// The screens' random numbers: uniform in [0, 1), like the runtime's Math.random.
#include <random>

namespace mygame {

inline double random01() {
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

} // namespace mygame
