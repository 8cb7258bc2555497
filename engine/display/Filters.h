#pragma once
// The pixel filters of display objects, with the parameters of the classic runtime:
//
//   GlowFilter        a blurred, coloured copy of the object's alpha behind it (outer) or inside
//                     its edges (inner), optionally with the object itself knocked out;
//   BlurFilter        a box blur of the object;
//   ColorMatrixFilter a 4x5 matrix over straight RGBA (offsets in 0..255).
//
// Blur sizes are in device pixels: `quality` box passes of width blur + 1 (rounded to odd), so
// three passes approach a gaussian. The public fields may be changed, but like in the classic
// runtime the change shows only once the list is set again with `setFilters`.
#include "engine/display/Filter.h"

#include <array>
#include <cstdint>

namespace engine {

class BlurFilter : public Filter {
public:
    explicit BlurFilter(double blurX = 4, double blurY = 4, int quality = 1)
        : blurX(blurX), blurY(blurY), quality(quality) {}

    double blurX, blurY;
    int quality;

    double padding() const override;
    void apply(BitmapData& image) const override;
    std::shared_ptr<Filter> clone() const override;
};

class GlowFilter : public Filter {
public:
    explicit GlowFilter(std::uint32_t color = 0xff0000, double alpha = 1, double blurX = 6,
                        double blurY = 6, double strength = 2, int quality = 1, bool inner = false,
                        bool knockout = false)
        : color(color), alpha(alpha), blurX(blurX), blurY(blurY), strength(strength),
          quality(quality), inner(inner), knockout(knockout) {}

    std::uint32_t color; // 0xRRGGBB
    double alpha;        // 0..1
    double blurX, blurY; // 0..255
    double strength;     // 0..255, multiplies the blurred alpha
    int quality;         // blur passes, 0..15
    bool inner;
    bool knockout;

    double padding() const override;
    double reach() const override;
    void apply(BitmapData& image) const override;
    std::shared_ptr<Filter> clone() const override;
};

class ColorMatrixFilter : public Filter {
public:
    using Values = std::array<double, 20>;
    static Values identity();
    // Luminance weights of the classic runtime's examples (0.3086, 0.6094, 0.0820).
    static Values greyscale();

    explicit ColorMatrixFilter(Values m = identity()) : matrix(m) {}

    Values matrix;

    void apply(BitmapData& image) const override;
    std::shared_ptr<Filter> clone() const override;
};

} // namespace engine
