#include "engine/display/Filters.h"

#include "engine/display/BitmapData.h"
#include "engine/pixel/PixelOps.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
            int x = 0;
#if defined(__SSE2__)
            // Eight pixels at a time, the glow's alpha and pixel computed as the tables hold them
            // (in 16-bit lanes: the strength is split into its whole and fractional 256ths, so
            // that no product exceeds 255 * 255).
            const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
            const __m128i r16 = _mm_set1_epi16(short(cr)), g16 = _mm_set1_epi16(short(cg)),
                          b16 = _mm_set1_epi16(short(cb)), round = _mm_set1_epi16(128);
            const __m128i strHi = _mm_set1_epi16(short(str >> 8)),
                          strLo = _mm_set1_epi16(short(str & 0xff)),
                          alp16 = _mm_set1_epi16(short(alp));
            auto div = [&](__m128i t) {
                t = _mm_add_epi16(t, round);
                return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
            };
            const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
            for (; x + 8 <= w; x += 8) {
                __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
                __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x + 4));
                __m128i blurred8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + x));
                // Eight pixels that add nothing, left as they are: no glow reaches them, or the
                // object covers them whole (inside a portrait and far outside it, most of the
                // image). The sum below is exactly 0 there.
                __m128i covered = _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(lo, opaque), opaque),
                                                _mm_cmpeq_epi32(_mm_and_si128(hi, opaque), opaque));
                if ((_mm_movemask_epi8(_mm_cmpeq_epi8(blurred8, zero)) & 0xff) == 0xff ||
                    _mm_movemask_epi8(covered) == 0xffff)
                    continue;
                __m128i sa = _mm_packs_epi32(_mm_srli_epi32(lo, 24), _mm_srli_epi32(hi, 24));
                __m128i blurred = _mm_unpacklo_epi8(blurred8, zero);
                __m128i g = _mm_add_epi16(
                    _mm_mullo_epi16(blurred, strHi),
                    _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(blurred, strLo), round), 8));
                g = _mm_sub_epi16(g, _mm_subs_epu16(g, full)); // at most 255
                g = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(g, alp16), round), 8);
                __m128i ga = div(_mm_mullo_epi16(g, _mm_sub_epi16(full, sa)));
                __m128i bg = _mm_or_si128(div(_mm_mullo_epi16(b16, ga)),
                                          _mm_slli_epi16(div(_mm_mullo_epi16(g16, ga)), 8));
                __m128i ra = _mm_or_si128(div(_mm_mullo_epi16(r16, ga)), _mm_slli_epi16(ga, 8));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x),
                                 _mm_add_epi32(lo, _mm_unpacklo_epi16(bg, ra)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x + 4),
                                 _mm_add_epi32(hi, _mm_unpackhi_epi16(bg, ra)));
            }
#endif
            // Without a branch: where there is no glow the table adds 0, and a test per pixel
            // mispredicts all along the soft edges.
            for (; x < w; ++x) {
                std::uint32_t src = p[x];
                p[x] = src + glowPixel[div255(std::uint32_t(lut[a[x]]) * (255 - (src >> 24)))];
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
