// The common outer glow (not inner, not knocked out) against its definition, pixel for pixel: the
// object's alpha blurred, times the strength (at most 255), times the glow's alpha, shown where
// the object is not (times 255 - its alpha), in the glow's colour, added to the object's pixel.
#include "engine/display/BitmapData.h"
#include "engine/display/Filters.h"
#include "engine/pixel/PixelOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

std::uint32_t div255(std::uint32_t x) {
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}

TEST(OuterGlow, EveryPixelIsTheObjectPlusItsBlurredAlphaInTheGlowColourWhereTheObjectIsNot) {
    struct Row {
        std::uint32_t color;
        double alpha, blur, strength;
        int quality;
        bool portrait; // an opaque object with a soft edge in a clear margin, else noise
    } rows[] = {
        {0xffcc00, 1, 10, 2, 2, false},     // the portraits' glow
        {0x3366ff, 0.6, 6, 1.37, 1, false}, // a strength with a fraction, a glow not fully opaque
        {0x00ff80, 1, 4, 255, 3, false},    // the largest strength: every blurred alpha shows fully
        // Runs of pixels wholly covered and wholly out of the glow's reach, beside the soft edge.
        {0xffcc00, 1, 4, 2, 2, true},
    };
    std::mt19937 rng(11);
    for (const auto& r : rows) {
        // Widths that are not a multiple of the pixels handled at once.
        const int w = r.portrait ? 77 : 45, h = r.portrait ? 40 : 13;
        auto image = engine::BitmapData::create(w, h, true, 0);
        std::uint32_t* px = image->data();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t a = rng() % 3 == 0 ? 0 : rng() % 2 ? 255 : rng() % 256;
                if (r.portrait) {
                    bool inside = x >= 21 && x < 60 && y >= 12 && y < 30;
                    bool edge = inside && (x < 23 || x >= 58 || y < 14 || y >= 28);
                    a = !inside ? 0 : edge ? a : 255;
                }
                auto ch = [&] { return a ? std::uint32_t(rng() % (a + 1)) : 0u; };
                px[y * image->stride() + x] = (a << 24) | (ch() << 16) | (ch() << 8) | ch();
            }
        image->changed();
        std::vector<std::uint32_t> before(std::size_t(w) * h);
        std::vector<std::uint8_t> plane(before.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                before[std::size_t(y) * w + x] = px[y * image->stride() + x];
                plane[std::size_t(y) * w + x] = std::uint8_t(px[y * image->stride() + x] >> 24);
            }
        int radius = int(std::floor(r.blur / 2 + 0.5));
        engine::pixel::boxBlurPlane(plane.data(), w, h, radius, radius, r.quality, 0);

        engine::GlowFilter(r.color, r.alpha, r.blur, r.blur, r.strength, r.quality).apply(*image);

        auto str = std::uint32_t(std::lround(r.strength * 256));
        auto alp = std::uint32_t(std::lround(r.alpha * 256));
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t src = before[std::size_t(y) * w + x];
                std::uint32_t g =
                    std::min<std::uint32_t>(255, (plane[std::size_t(y) * w + x] * str + 128) >> 8);
                g = (g * alp + 128) >> 8;
                std::uint32_t ga = div255(g * (255 - (src >> 24)));
                std::uint32_t glow = (ga << 24) | (div255(((r.color >> 16) & 0xff) * ga) << 16) |
                                     (div255(((r.color >> 8) & 0xff) * ga) << 8) |
                                     div255((r.color & 0xff) * ga);
                wrong += image->data()[y * image->stride() + x] != src + glow ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0) << std::hex << r.color;
    }
}

} // namespace
