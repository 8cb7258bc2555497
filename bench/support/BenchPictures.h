#pragma once
// The pictures the benchmarks draw: a 1200 x 900 gradient background (a site bigger than the
// 900 x 600 stage) and soft round portraits with alpha, premultiplied. Built in code so that a
// figure never depends on the art on disk.
#include "engine/display/BitmapData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace benchpictures {

inline std::shared_ptr<engine::BitmapData> background() {
    auto bd = engine::BitmapData::create(1200, 900, true, 0);
    std::uint32_t* p = bd->data();
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 1200; ++x)
            p[y * bd->stride() + x] = 0xff000000u | (std::uint32_t(x * 255 / 1200) << 16) |
                                      (std::uint32_t(y * 255 / 900) << 8) | 0x60;
    bd->changed();
    return bd;
}

// A soft disc of `size` pixels with a diagonal colour gradient; the seed picks the blue.
inline std::shared_ptr<engine::BitmapData> portrait(int seed, int size = 200, int blueStep = 23) {
    auto bd = engine::BitmapData::create(size, size, true, 0);
    std::uint32_t* p = bd->data();
    double centre = (size - 1) / 2.0, radius = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double d = std::hypot(x - centre, y - centre) / radius;
            if (d >= 1)
                continue;
            auto a = std::uint32_t(std::min(1.0, (1 - d) * 3) * 255);
            std::uint32_t r = std::uint32_t(x * 255 / (size - 1)),
                          g = std::uint32_t(y * 255 / (size - 1)),
                          b = std::uint32_t(seed * blueStep % 256);
            p[y * bd->stride() + x] =
                (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
        }
    bd->changed();
    return bd;
}

} // namespace benchpictures
