#include "engine/display/Filters.h"

#include "engine/display/BitmapData.h"
#include "engine/pixel/PixelOps.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {
int radius(double blur) {
    if (!(blur > 0))
        return 0;
    return static_cast<int>(std::floor(std::min(blur, 255.0) / 2 + 0.5));
}
int passes(int quality) {
    return std::clamp(quality, 0, 15);
}

pixel::View viewOf(BitmapData& image) {
    return {image.data(), image.width(), image.height(), image.stride()};
}

std::vector<std::uint8_t>& alphaPlane() {
    static thread_local std::vector<std::uint8_t> plane;
    return plane;
}
} // namespace

// --- blur

double BlurFilter::padding() const {
    return double(std::max(radius(blurX), radius(blurY)) * passes(quality));
}

void BlurFilter::apply(BitmapData& image) const {
    if (image.disposed())
        return;
    pixel::boxBlurArgb(viewOf(image), radius(blurX), radius(blurY), passes(quality));
    cairo_surface_mark_dirty(image.surface());
}

std::shared_ptr<Filter> BlurFilter::clone() const {
    return std::make_shared<BlurFilter>(*this);
}

// --- glow

double GlowFilter::reach() const {
    return double(std::max(radius(blurX), radius(blurY)) * passes(quality));
}

double GlowFilter::padding() const {
    return inner ? 0 : reach();
}

void GlowFilter::apply(BitmapData& image) const {
    if (image.disposed())
        return;
    pixel::View v = viewOf(image);
    int w = v.width, h = v.height;
    auto& plane = alphaPlane();
    plane.resize(std::size_t(w) * std::size_t(h));
    // The (inverted, for inner glows) alpha of the object, blurred. The flip is a local: the
    // plane's bytes may alias the filter, so a member read would be repeated for every pixel.
    const std::uint8_t flip = inner ? 255 : 0;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* p = v.row(y);
        std::uint8_t* a = plane.data() + std::ptrdiff_t(y) * w;
        for (int x = 0; x < w; ++x)
            a[x] = static_cast<std::uint8_t>((p[x] >> 24) ^ flip);
    }
    pixel::boxBlurPlane(plane.data(), w, h, radius(blurX), radius(blurY), passes(quality),
                        inner ? 255 : 0);
    // Glow alpha = min(255, blurred * strength) * alpha, in fixed point.
    std::uint32_t str =
        static_cast<std::uint32_t>(std::lround(std::clamp(strength, 0.0, 255.0) * 256));
    std::uint32_t alp = static_cast<std::uint32_t>(std::lround(std::clamp(alpha, 0.0, 1.0) * 256));
    std::uint32_t cr = (color >> 16) & 0xff, cg = (color >> 8) & 0xff, cb = color & 0xff;
    auto div255 = [](std::uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; };
    std::uint8_t lut[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t g = std::min<std::uint32_t>(255, (i * str + 128) >> 8);
        lut[i] = static_cast<std::uint8_t>((g * alp + 128) >> 8);
    }
    if (!inner && !knockout) {
        // The common outer glow: the glow shows where the object does not, so its alpha is at
        // most 255 - the object's and every channel of glow + object stays within 255. The
        // premultiplied glow pixel of each alpha comes from a table and is simply added.
        std::uint32_t glowPixel[256];
        for (std::uint32_t ga = 0; ga < 256; ++ga)
            glowPixel[ga] =
                (ga << 24) | (div255(cr * ga) << 16) | (div255(cg * ga) << 8) | div255(cb * ga);
        for (int y = 0; y < h; ++y) {
            std::uint32_t* p = v.row(y);
            const std::uint8_t* a = plane.data() + std::ptrdiff_t(y) * w;
            for (int x = 0; x < w; ++x) {
                std::uint32_t g = lut[a[x]];
                if (g == 0)
                    continue;
                std::uint32_t src = p[x];
                p[x] = src + glowPixel[div255(g * (255 - (src >> 24)))];
            }
        }
        cairo_surface_mark_dirty(image.surface());
        return;
    }
    for (int y = 0; y < h; ++y) {
        std::uint32_t* p = v.row(y);
        const std::uint8_t* a = plane.data() + std::ptrdiff_t(y) * w;
        for (int x = 0; x < w; ++x) {
            std::uint32_t src = p[x];
            std::uint32_t sa = src >> 24;
            std::uint32_t g = lut[a[x]];
            std::uint32_t ga, keep; // glow alpha shown, share of the source kept (0..255)
            if (!inner) {
                ga = div255(g * (255 - sa));
                keep = knockout ? 0 : 255;
            } else {
                ga = div255(g * sa);
                keep = knockout ? 0 : 255 - g;
            }
            if (keep == 255 && ga == 0)
                continue;
            auto mix = [&](std::uint32_t glowC, int shift) {
                return std::min<std::uint32_t>(255, div255(glowC * ga) +
                                                        div255(((src >> shift) & 0xff) * keep));
            };
            std::uint32_t na = std::min<std::uint32_t>(255, ga + div255(sa * keep));
            std::uint32_t nr = std::min(mix(cr, 16), na), ng = std::min(mix(cg, 8), na),
                          nb = std::min(mix(cb, 0), na);
            p[x] = (na << 24) | (nr << 16) | (ng << 8) | nb;
        }
    }
    cairo_surface_mark_dirty(image.surface());
}

std::shared_ptr<Filter> GlowFilter::clone() const {
    return std::make_shared<GlowFilter>(*this);
}

// --- colour matrix

ColorMatrixFilter::Values ColorMatrixFilter::identity() {
    return {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
}

ColorMatrixFilter::Values ColorMatrixFilter::greyscale() {
    const double r = 0.3086, g = 0.6094, b = 0.0820;
    return {r, g, b, 0, 0, r, g, b, 0, 0, r, g, b, 0, 0, 0, 0, 0, 1, 0};
}

void ColorMatrixFilter::apply(BitmapData& image) const {
    if (image.disposed())
        return;
    double m[20];
    std::copy(matrix.begin(), matrix.end(), m);
    pixel::applyColorMatrix(viewOf(image), m);
    cairo_surface_mark_dirty(image.surface());
}

std::shared_ptr<Filter> ColorMatrixFilter::clone() const {
    return std::make_shared<ColorMatrixFilter>(*this);
}

} // namespace engine
