/*
 * Composites premultiplied ARGB pixels row by row. compositeOver clips the source to the
 * destination and hands each row to overRun, which uses the widest vector loop available and
 * leaves the remainder to narrower ones, ending with a scalar loop. The loops round alike, so a
 * pixel does not depend on which of them reached it; a change to the arithmetic must be made in
 * all of them. rowSpans scans an image beforehand so that compositeOver can skip its empty ends
 * and copy its opaque run, which holds only while the image's pixels stay unchanged.
 */
#include "engine/pixel/Blend.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace engine::pixel {
namespace {
// c * a / 255 rounded to nearest without a division. For 200 and 100: t = 20128, t >> 8 = 78, and
// 20206 >> 8 = 78 (20000 / 255 is 78.4).
inline std::uint32_t mul8(std::uint32_t c, std::uint32_t a) {
    std::uint32_t t = c * a + 128;
    return (t + (t >> 8)) >> 8;
}

// One pixel: (src * alpha) over dst.
inline std::uint32_t overPixel(std::uint32_t d, std::uint32_t s, std::uint32_t alpha) {
    // Colours are premultiplied, so they must be scaled along with the alpha.
    if (alpha != 255)
        s = (mul8(s >> 24, alpha) << 24) | (mul8((s >> 16) & 0xff, alpha) << 16) |
            (mul8((s >> 8) & 0xff, alpha) << 8) | mul8(s & 0xff, alpha);
    // What the source lets through. For s = 0x80400000 over d = 0xff0000ff, keep is 127 and the
    // result is 0xff40007f.
    std::uint32_t keep = 255 - (s >> 24), out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        std::uint32_t c = mul8((d >> shift) & 0xff, keep) + ((s >> shift) & 0xff);
        // Without the clamp, a source colour larger than its alpha could carry into the next
        // channel.
        out |= std::min<std::uint32_t>(c, 255) << shift;
    }
    return out;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The target attribute allows AVX2 in these helpers while the rest of the file keeps the build's
// baseline; they are inlined into overAvx2, which has the same target.
#define VARNOK_AVX2 __attribute__((target("avx2"), always_inline)) inline
// (c * a) rounded as mul8, in sixteen 16-bit lanes.
VARNOK_AVX2 __m256i mul8x16(__m256i c, __m256i a) {
    // At most 255 * 255 + 128 = 65153, which still fits an unsigned 16-bit lane.
    __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(c, a), _mm256_set1_epi16(128));
    // The high half of t * 257 is (t + (t >> 8)) >> 8, the same result as mul8.
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}
// Each pixel's alpha in its four 16-bit lanes.
VARNOK_AVX2 __m256i alphas16(__m256i c) {
    // Bytes 6, 7 and 14, 15 are the alpha lanes of the two pixels in a 128-bit half. The shuffle
    // works within each half, so the pattern is given twice.
    const __m256i pick = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6,
                                          7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    return _mm256_shuffle_epi8(c, pick);
}
// Eight pixels: the (already multiplied) source in 16-bit lanes, low and high halves, over dst.
VARNOK_AVX2 __m256i over8(__m256i sLo, __m256i sHi, __m256i dst) {
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
    // Unpacking also works per half: the low part holds pixels 0, 1, 4, 5 and the high part 2, 3,
    // 6, 7. The pack below works the same way and restores their order.
    __m256i dLo = mul8x16(_mm256_unpacklo_epi8(dst, zero), _mm256_sub_epi16(full, alphas16(sLo)));
    __m256i dHi = mul8x16(_mm256_unpackhi_epi8(dst, zero), _mm256_sub_epi16(full, alphas16(sHi)));
    return _mm256_adds_epu8(_mm256_packus_epi16(sLo, sHi), _mm256_packus_epi16(dLo, dHi));
}
#undef VARNOK_AVX2

// Eight pixels at a time where the processor has AVX2 (chosen at run time). Returns how far it
// went; the rest is left to the callers' loops.
__attribute__((target("avx2"))) int overAvx2(std::uint32_t* d, const std::uint32_t* s, int n,
                                             std::uint32_t alpha) {
    const __m256i zero = _mm256_setzero_si256(), opaque = _mm256_set1_epi32(int(0xff000000u));
    const __m256i a16 = _mm256_set1_epi16(short(alpha));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        __m256i src = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        // Eight zero pixels change nothing, so the destination is neither read nor written.
        if (_mm256_testz_si256(src, src))
            continue;
        auto* out = reinterpret_cast<__m256i*>(d + x);
        __m256i sLo = _mm256_unpacklo_epi8(src, zero), sHi = _mm256_unpackhi_epi8(src, zero);
        // Opaque pixels may be stored as they are only at full alpha; any scaling would make them
        // translucent.
        if (alpha == 255) {
            __m256i a = _mm256_and_si256(src, opaque);
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, opaque)) == -1) {
                _mm256_storeu_si256(out, src);
                continue;
            }
        } else {
            sLo = mul8x16(sLo, a16);
            sHi = mul8x16(sHi, a16);
        }
        _mm256_storeu_si256(out, over8(sLo, sHi, _mm256_loadu_si256(out)));
    }
    return x;
}

// Asked once and remembered. Calls to overAvx2 must stay behind this check, since a processor
// without AVX2 faults on its instructions.
bool hasAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

#if defined(__SSE2__)
inline __m128i mul8x8(__m128i c, __m128i a) {
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(c, a), _mm_set1_epi16(128));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}
// SSE2 has no byte shuffle, so lane 3 (alpha) is spread over the first pixel by the low shuffle
// and over the second by the high one.
inline __m128i alphas8(__m128i c) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, _MM_SHUFFLE(3, 3, 3, 3)),
                               _MM_SHUFFLE(3, 3, 3, 3));
}
// Four pixels at a time, the same arithmetic.
int overSse2(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t alpha) {
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(int(0xff000000u));
    const __m128i full = _mm_set1_epi16(255), a16 = _mm_set1_epi16(short(alpha));
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(src, zero)) == 0xffff)
            continue;
        auto* out = reinterpret_cast<__m128i*>(d + x);
        __m128i sLo = _mm_unpacklo_epi8(src, zero), sHi = _mm_unpackhi_epi8(src, zero);
        if (alpha == 255) {
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(src, opaque), opaque)) == 0xffff) {
                _mm_storeu_si128(out, src);
                continue;
            }
        } else {
            sLo = mul8x8(sLo, a16);
            sHi = mul8x8(sHi, a16);
        }
        __m128i dst = _mm_loadu_si128(out);
        __m128i dLo = mul8x8(_mm_unpacklo_epi8(dst, zero), _mm_sub_epi16(full, alphas8(sLo)));
        __m128i dHi = mul8x8(_mm_unpackhi_epi8(dst, zero), _mm_sub_epi16(full, alphas8(sHi)));
        _mm_storeu_si128(out,
                         _mm_adds_epu8(_mm_packus_epi16(sLo, sHi), _mm_packus_epi16(dLo, dHi)));
    }
    return x;
}
#endif

// Each loop continues where the last stopped. With AVX2 and n = 21, the first does 16 pixels, SSE2
// the next 4 and the scalar loop the last one.
void overRun(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t alpha) {
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasAvx2())
        x = overAvx2(d, s, n, alpha);
#endif
#if defined(__SSE2__)
    x += overSse2(d + x, s + x, n - x, alpha);
#endif
    for (; x < n; ++x)
        if (s[x] != 0)
            d[x] = overPixel(d[x], s[x], alpha);
}
} // namespace

std::vector<RowSpan> rowSpans(const View& image) {
    std::vector<RowSpan> spans(std::size_t(std::max(0, image.height)));
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* p = image.row(y);
        RowSpan& r = spans[std::size_t(y)];
        int b = 0, e = image.width;
        // Tests the whole word, not just the alpha: a pixel with alpha 0 but some colour still
        // adds to what is under it. An empty row ends with begin and end both at the width.
        while (b < e && p[b] == 0)
            ++b;
        while (e > b && p[e - 1] == 0)
            --e;
        r.begin = b;
        r.end = e;
        r.solidBegin = r.solidEnd = b;
        for (int x = b; x < e;) {
            if ((p[x] >> 24) != 0xff) {
                ++x;
                continue;
            }
            int start = x;
            while (x < e && (p[x] >> 24) == 0xff)
                ++x;
            // Strictly longer, so the first of equal runs is kept. With opaque runs [1, 3) and [4,
            // 7), the second wins.
            if (x - start > r.solidEnd - r.solidBegin) {
                r.solidBegin = start;
                r.solidEnd = x;
            }
        }
    }
    return spans;
}

// The two images must not overlap in memory, since opaque runs are copied with memcpy. The spans
// are indexed by source row, so there must be one for each row of src.
void compositeOver(const View& dst, int x, int y, const View& src, std::uint8_t alpha,
                   const RowSpan* spans) {
    constexpr int kAhead = 4;
    if (alpha == 0)
        return;
    // The source's columns and rows that land inside dst (in 64 bits: far placements).
    long long x0 = std::max(0LL, -static_cast<long long>(x));
    // With x = -30, a source 50 wide and a destination 100 wide, x0 = 30 and x1 = 50: source
    // columns 30 to 49 land in columns 0 to 19.
    long long x1 = std::min<long long>(src.width, static_cast<long long>(dst.width) - x);
    long long y0 = std::max(0LL, -static_cast<long long>(y));
    long long y1 = std::min<long long>(src.height, static_cast<long long>(dst.height) - y);
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int sy = int(y0); sy < int(y1); ++sy) {
        const std::uint32_t* s = src.row(sy);
        // Shifted by x so that one column index serves both rows.
        std::uint32_t* d = dst.row(sy + y) + x;
        int b = int(x0), e = int(x1);
#if defined(__GNUC__)
        // The rows a few ahead, asked for now: pictures and frames are larger than the caches,
        // and a row is too short for the processor to stream it ahead by itself.
        if (sy + kAhead < int(y1)) {
            const std::uint32_t* sa = src.row(sy + kAhead);
            std::uint32_t* da = dst.row(sy + kAhead + y) + x;
            // 16 pixels are 64 bytes, the usual cache line, so one request per step is enough.
            for (int i = b; i < e; i += 16) {
                __builtin_prefetch(sa + i, 0);
                __builtin_prefetch(da + i, 1);
            }
        }
#endif
        if (spans) {
            const RowSpan& r = spans[sy];
            b = std::max(b, r.begin);
            e = std::min(e, r.end);
            if (b >= e)
                continue;
            if (alpha == 255 && r.solidBegin < r.solidEnd) {
                // Clipping may cut the opaque run or miss it. With b = 10, e = 20 and a run [2,
                // 5), both ends become 10: nothing is copied and the last overRun draws the whole
                // row.
                int sb = std::clamp(r.solidBegin, b, e), se = std::clamp(r.solidEnd, sb, e);
                overRun(d + b, s + b, sb - b, alpha);
                std::memcpy(d + sb, s + sb, std::size_t(se - sb) * 4);
                overRun(d + se, s + se, e - se, alpha);
                continue;
            }
        }
        overRun(d + b, s + b, e - b, alpha);
    }
}

} // namespace engine::pixel
