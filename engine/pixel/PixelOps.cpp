#include "engine/pixel/PixelOps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace engine::pixel {
namespace {
// 255 * 65536 / a, for unpremultiplying with a multiply instead of a division.
const std::array<std::uint32_t, 256>& reciprocals() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t a = 1; a < 256; ++a)
            t[a] = (255u * 65536u + a / 2) / a;
        return t;
    }();
    return table;
}

inline std::uint32_t div255(std::uint32_t v) {
    return (v + 128 + ((v + 128) >> 8)) >> 8;
}
inline int clamp255(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Scratch memory reused by every blur (the renderer runs on one thread).
std::vector<std::uint8_t>& scratchBytes() {
    static thread_local std::vector<std::uint8_t> v;
    return v;
}
std::vector<std::uint32_t>& scratchWords() {
    static thread_local std::vector<std::uint32_t> v;
    return v;
}

std::vector<std::uint16_t>& scratchHalves() {
    static thread_local std::vector<std::uint16_t> v;
    return v;
}

std::vector<std::uint8_t>& edgeRowScratch() {
    static thread_local std::vector<std::uint8_t> v;
    return v;
}

inline std::uint32_t reciprocal(int window) {
    return static_cast<std::uint32_t>((std::uint64_t(1) << 24) / std::uint64_t(window));
}
// Sums of at most 257 samples of 255 times a reciprocal of 2^24 / window stay below 2^32, so the
// average needs no 64-bit multiply and the column loops vectorize.
inline std::uint8_t average(std::uint32_t sum, std::uint32_t mul) {
    return static_cast<std::uint8_t>((sum * mul + (1u << 23)) >> 24);
}

// One vertical pass over all columns at once (rows stay contiguous in memory, so the inner loops
// run over whole rows). Rows outside the plane read as `edgeRow`, a row of the edge value.
void blurColumns(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int r,
                 const std::uint8_t* edgeRow, std::uint32_t mul, std::uint32_t* sums) {
    auto rowAt = [&](int y) { return y >= 0 && y < h ? src + std::ptrdiff_t(y) * w : edgeRow; };
    for (int x = 0; x < w; ++x)
        sums[x] = 0;
    for (int j = -r; j <= r; ++j) {
        const std::uint8_t* s = rowAt(j);
        for (int x = 0; x < w; ++x)
            sums[x] += s[x];
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* d = dst + std::ptrdiff_t(y) * w;
        for (int x = 0; x < w; ++x)
            d[x] = average(sums[x], mul);
        const std::uint8_t* a = rowAt(y + r + 1);
        const std::uint8_t* m = rowAt(y - r);
        for (int x = 0; x < w; ++x)
            sums[x] += std::uint32_t(a[x]) - std::uint32_t(m[x]);
    }
}

// As blurColumns for windows of at most 255 samples: their sums fit in 16 bits, and the loops then
// run on twice as many samples per instruction as with 32-bit sums. The mean is rounded exactly
// as there: q = floor((sum + window / 2) / window), from a 16-bit reciprocal that is at most one
// short, corrected by the remainder.
constexpr int kMaxWindow16 = 255;

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen samples at a time where the processor has AVX2 (chosen at run time, the build stays
// for any x86-64): the same arithmetic as the SSE2 loop below. Returns how far it went.
__attribute__((target("avx2"))) int blurRow16Avx2(std::uint16_t* sums, std::uint8_t* d,
                                                  const std::uint8_t* a, const std::uint8_t* m,
                                                  int w, std::uint16_t half, std::uint16_t recip,
                                                  std::uint16_t window) {
    const __m256i vHalf = _mm256_set1_epi16(static_cast<short>(half));
    const __m256i vRecip = _mm256_set1_epi16(static_cast<short>(recip));
    const __m256i vWindow = _mm256_set1_epi16(static_cast<short>(window));
    const __m256i vLast = _mm256_set1_epi16(static_cast<short>(window - 1));
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + x));
        __m256i n = _mm256_add_epi16(sum, vHalf);
        __m256i q = _mm256_mulhi_epu16(n, vRecip);
        __m256i rem = _mm256_sub_epi16(n, _mm256_mullo_epi16(q, vWindow));
        q = _mm256_sub_epi16(q, _mm256_cmpgt_epi16(rem, vLast));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(d + x),
            _mm_packus_epi16(_mm256_castsi256_si128(q), _mm256_extracti128_si256(q, 1)));
        __m256i in = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)));
        __m256i out =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x),
                            _mm256_sub_epi16(_mm256_add_epi16(sum, in), out));
    }
    return x;
}
bool hasAvx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

void blurColumns16(const std::uint8_t* src, std::uint8_t* dst, int w, int h, int r,
                   const std::uint8_t* edgeRow, std::uint16_t* sums) {
    auto rowAt = [&](int y) { return y >= 0 && y < h ? src + std::ptrdiff_t(y) * w : edgeRow; };
    const std::uint16_t window = static_cast<std::uint16_t>(2 * r + 1);
    const std::uint16_t half = static_cast<std::uint16_t>(window / 2);
    const std::uint16_t recip = static_cast<std::uint16_t>(65536u / window);
#if defined(__x86_64__) && defined(__GNUC__)
    const bool avx2 = hasAvx2();
#endif
    for (int x = 0; x < w; ++x)
        sums[x] = 0;
    for (int j = -r; j <= r; ++j) {
        const std::uint8_t* s = rowAt(j);
        for (int x = 0; x < w; ++x)
            sums[x] = static_cast<std::uint16_t>(sums[x] + s[x]);
    }
    for (int y = 0; y < h; ++y) {
        std::uint8_t* d = dst + std::ptrdiff_t(y) * w;
        const std::uint8_t* a = rowAt(y + r + 1);
        const std::uint8_t* m = rowAt(y - r);
        int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
        if (avx2)
            x = blurRow16Avx2(sums, d, a, m, w, half, recip, window);
#endif
#if defined(__SSE2__)
        // Eight samples at a time with the 16-bit high multiply the compiler does not find by
        // itself (it widens to 32 bits); the remainder stays below 2 * window, so the signed
        // compare is exact.
        const __m128i vHalf = _mm_set1_epi16(static_cast<short>(half));
        const __m128i vRecip = _mm_set1_epi16(static_cast<short>(recip));
        const __m128i vWindow = _mm_set1_epi16(static_cast<short>(window));
        const __m128i vLast = _mm_set1_epi16(static_cast<short>(window - 1));
        const __m128i zero = _mm_setzero_si128();
        for (; x + 8 <= w; x += 8) {
            __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + x));
            __m128i n = _mm_add_epi16(sum, vHalf);
            __m128i q = _mm_mulhi_epu16(n, vRecip);
            __m128i rem = _mm_sub_epi16(n, _mm_mullo_epi16(q, vWindow));
            q = _mm_sub_epi16(q, _mm_cmpgt_epi16(rem, vLast));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(q, zero));
            __m128i in =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + x)), zero);
            __m128i out =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + x)), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x),
                             _mm_sub_epi16(_mm_add_epi16(sum, in), out));
        }
#endif
        for (; x < w; ++x) {
            std::uint16_t n = static_cast<std::uint16_t>(sums[x] + half);
            auto q = static_cast<std::uint16_t>((std::uint32_t(n) * recip) >> 16);
            auto rem = static_cast<std::uint16_t>(n - q * window);
            q = static_cast<std::uint16_t>(q + (rem >= window ? 1 : 0));
            d[x] = static_cast<std::uint8_t>(q);
            sums[x] = static_cast<std::uint16_t>(sums[x] + a[x] - m[x]);
        }
    }
}

#if defined(__SSE2__)
// The transpose of the 8 x 8 block at src (rows `sw` apart) into dst (rows `dw` apart).
inline void transpose8x8(const std::uint8_t* src, int sw, std::uint8_t* dst, int dw) {
    auto row = [&](int i) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + std::ptrdiff_t(i) * sw));
    };
    __m128i t0 = _mm_unpacklo_epi8(row(0), row(1)), t1 = _mm_unpacklo_epi8(row(2), row(3));
    __m128i t2 = _mm_unpacklo_epi8(row(4), row(5)), t3 = _mm_unpacklo_epi8(row(6), row(7));
    __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
    __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
    // Each holds two columns of the block, eight rows each.
    __m128i cols[4] = {_mm_unpacklo_epi32(u0, u2), _mm_unpackhi_epi32(u0, u2),
                       _mm_unpacklo_epi32(u1, u3), _mm_unpackhi_epi32(u1, u3)};
    for (int i = 0; i < 4; ++i) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + std::ptrdiff_t(2 * i) * dw), cols[i]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + std::ptrdiff_t(2 * i + 1) * dw),
                         _mm_srli_si128(cols[i], 8));
    }
}
#endif

// Writes the transpose of a w x h plane (h x w) in blocks that stay in the cache.
void transpose(const std::uint8_t* src, std::uint8_t* dst, int w, int h) {
#if defined(__SSE2__)
    // Whole 8 x 8 blocks with byte shuffles, what is left over one byte at a time below.
    int w8 = w - w % 8, h8 = h - h % 8;
    for (int y0 = 0; y0 < h8; y0 += 8)
        for (int x0 = 0; x0 < w8; x0 += 8)
            transpose8x8(src + std::ptrdiff_t(y0) * w + x0, w, dst + std::ptrdiff_t(x0) * h + y0,
                         h);
    for (int y = 0; y < h; ++y)
        for (int x = y < h8 ? w8 : 0; x < w; ++x)
            dst[std::ptrdiff_t(x) * h + y] = src[std::ptrdiff_t(y) * w + x];
#else
    constexpr int tile = 32;
    for (int y0 = 0; y0 < h; y0 += tile)
        for (int x0 = 0; x0 < w; x0 += tile) {
            int y1 = std::min(h, y0 + tile), x1 = std::min(w, x0 + tile);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    dst[std::ptrdiff_t(x) * h + y] = src[std::ptrdiff_t(y) * w + x];
        }
#endif
}

// `passes` vertical box passes of radius r over a w x h plane, through `tmp` (w * h bytes).
void blurPlaneColumns(std::uint8_t* plane, std::uint8_t* tmp, int w, int h, int r, int passes,
                      std::uint8_t edge) {
    auto& sums = scratchWords();
    if (sums.size() < std::size_t(w))
        sums.resize(std::size_t(w));
    auto& edges = edgeRowScratch();
    edges.assign(std::size_t(w), edge);
    std::size_t n = std::size_t(w) * std::size_t(h);
    std::uint32_t mul = reciprocal(2 * r + 1);
    auto& halves = scratchHalves();
    if (halves.size() < std::size_t(w))
        halves.resize(std::size_t(w));
    std::uint16_t* sums16 = halves.data();
    // The passes go back and forth between the plane and tmp; an odd count ends with one copy.
    std::uint8_t* src = plane;
    std::uint8_t* dst = tmp;
    for (int pass = 0; pass < passes; ++pass) {
        if (2 * r + 1 <= kMaxWindow16)
            blurColumns16(src, dst, w, h, r, edges.data(), sums16);
        else
            blurColumns(src, dst, w, h, r, edges.data(), mul, sums.data());
        std::swap(src, dst);
    }
    if (src != plane)
        std::memcpy(plane, src, n);
}
} // namespace

std::uint32_t premultiply(std::uint32_t argb) {
    std::uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    if (a == 0)
        return 0;
    auto ch = [&](int shift) { return div255(((argb >> shift) & 0xff) * a); };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

std::uint32_t unpremultiply(std::uint32_t p) {
    std::uint32_t a = p >> 24;
    if (a == 255)
        return p;
    if (a == 0)
        return 0;
    std::uint32_t k = reciprocals()[a];
    auto ch = [&](int shift) {
        return std::min<std::uint32_t>(255, (((p >> shift) & 0xff) * k + 0x8000) >> 16);
    };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

void applyColorTransform(const View& v, const ColorTransform& ct, bool transparentToo) {
    if (ct.isIdentity())
        return;
    auto fixed = [](double d) {
        return static_cast<int>(std::lround(std::clamp(d, -64.0, 64.0) * 256));
    };
    auto offset = [](double d) {
        return static_cast<int>(std::lround(std::clamp(d, -512.0, 512.0) * 256));
    };
    int rm = fixed(ct.redMultiplier), gm = fixed(ct.greenMultiplier), bm = fixed(ct.blueMultiplier),
        am = fixed(ct.alphaMultiplier);
    int ro = offset(ct.redOffset), go = offset(ct.greenOffset), bo = offset(ct.blueOffset),
        ao = offset(ct.alphaOffset);
    const auto& rec = reciprocals();
    bool scaleOnly = ro == 0 && go == 0 && bo == 0 && ao == 0 && rm >= 0 && rm <= 256 && gm >= 0 &&
                     gm <= 256 && bm >= 0 && bm <= 256 && am >= 0 && am <= 256;
    if (scaleOnly) {
        // Premultiplied channels scale by the colour and the alpha multiplier together.
        std::uint32_t kr = std::uint32_t(rm * am), kg = std::uint32_t(gm * am),
                      kb = std::uint32_t(bm * am), ka = std::uint32_t(am * 256);
        for (int y = 0; y < v.height; ++y) {
            std::uint32_t* p = v.row(y);
            for (int x = 0; x < v.width; ++x) {
                std::uint32_t c = p[x];
                if (!c)
                    continue; // stays 0 even with transparentToo: no offsets here
                std::uint32_t a = ((c >> 24) * ka + 32768) >> 16;
                std::uint32_t r = (((c >> 16) & 0xff) * kr + 32768) >> 16;
                std::uint32_t g = (((c >> 8) & 0xff) * kg + 32768) >> 16;
                std::uint32_t b = ((c & 0xff) * kb + 32768) >> 16;
                p[x] = (a << 24) | (std::min(r, a) << 16) | (std::min(g, a) << 8) | std::min(b, a);
            }
        }
        return;
    }
    for (int y = 0; y < v.height; ++y) {
        std::uint32_t* p = v.row(y);
        for (int x = 0; x < v.width; ++x) {
            std::uint32_t c = p[x];
            std::uint32_t a = c >> 24;
            if (a == 0 && !transparentToo)
                continue;
            std::uint32_t k = rec[a];
            int r = int(std::min<std::uint32_t>(255, (((c >> 16) & 0xff) * k + 0x8000) >> 16));
            int g = int(std::min<std::uint32_t>(255, (((c >> 8) & 0xff) * k + 0x8000) >> 16));
            int b = int(std::min<std::uint32_t>(255, ((c & 0xff) * k + 0x8000) >> 16));
            std::uint32_t na = std::uint32_t(clamp255((int(a) * am + ao + 128) >> 8));
            if (na == 0) {
                p[x] = 0;
                continue;
            }
            std::uint32_t nr = std::uint32_t(clamp255((r * rm + ro + 128) >> 8));
            std::uint32_t ng = std::uint32_t(clamp255((g * gm + go + 128) >> 8));
            std::uint32_t nb = std::uint32_t(clamp255((b * bm + bo + 128) >> 8));
            p[x] = (na << 24) | (div255(nr * na) << 16) | (div255(ng * na) << 8) | div255(nb * na);
        }
    }
}

void applyColorMatrix(const View& v, const double (&m)[20]) {
    // 16.16 fixed point; offsets are in 0..255 units.
    std::int64_t k[20];
    for (int i = 0; i < 20; ++i) {
        double f = std::clamp(m[i], -1e4, 1e4);
        k[i] = std::llround(f * 65536.0);
    }
    const auto& rec = reciprocals();
    auto out = [](std::int64_t v) {
        v = (v + 32768) >> 16;
        return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    for (int y = 0; y < v.height; ++y) {
        std::uint32_t* p = v.row(y);
        for (int x = 0; x < v.width; ++x) {
            std::uint32_t c = p[x];
            std::uint32_t a = c >> 24;
            std::int64_t r = 0, g = 0, b = 0;
            if (a) {
                std::uint32_t q = rec[a];
                r = std::min<std::uint32_t>(255, (((c >> 16) & 0xff) * q + 0x8000) >> 16);
                g = std::min<std::uint32_t>(255, (((c >> 8) & 0xff) * q + 0x8000) >> 16);
                b = std::min<std::uint32_t>(255, ((c & 0xff) * q + 0x8000) >> 16);
            }
            std::int64_t al = a;
            std::uint32_t nr = out(k[0] * r + k[1] * g + k[2] * b + k[3] * al + k[4] * 65536);
            std::uint32_t ng = out(k[5] * r + k[6] * g + k[7] * b + k[8] * al + k[9] * 65536);
            std::uint32_t nb = out(k[10] * r + k[11] * g + k[12] * b + k[13] * al + k[14] * 65536);
            std::uint32_t na = out(k[15] * r + k[16] * g + k[17] * b + k[18] * al + k[19] * 65536);
            p[x] = na == 0 ? 0
                           : (na << 24) | (div255(nr * na) << 16) | (div255(ng * na) << 8) |
                                 div255(nb * na);
        }
    }
}

void boxBlurPlane(std::uint8_t* plane, int w, int h, int rx, int ry, int passes,
                  std::uint8_t edge) {
    if (w <= 0 || h <= 0 || passes <= 0 || (rx <= 0 && ry <= 0))
        return;
    // Box passes along x and along y commute (outside the plane is the edge value either way), so
    // the passes along x run as column passes over the transposed plane: every pass is then a
    // loop over whole rows, which the compiler vectorizes, instead of a running sum per row.
    auto& tmp = scratchBytes();
    std::size_t n = std::size_t(w) * std::size_t(h);
    if (tmp.size() < 2 * n)
        tmp.resize(2 * n);
    std::uint8_t* work = tmp.data();
    std::uint8_t* other = tmp.data() + n;
    if (rx > 0) {
        transpose(plane, other, w, h);
        blurPlaneColumns(other, work, h, w, rx, passes, edge);
        transpose(other, plane, h, w);
    }
    if (ry > 0)
        blurPlaneColumns(plane, work, w, h, ry, passes, edge);
}

void boxBlurArgb(const View& v, int rx, int ry, int passes) {
    int w = v.width, h = v.height;
    if (w <= 0 || h <= 0 || passes <= 0 || (rx <= 0 && ry <= 0))
        return;
    auto& buf = scratchWords();
    std::size_t need = std::size_t(std::max(w, h)) * 5; // a line of pixels + 4 sums per column
    if (buf.size() < need)
        buf.resize(need);
    std::uint32_t mulX = reciprocal(2 * rx + 1), mulY = reciprocal(2 * ry + 1);
    auto pack = [](const std::uint32_t* s, std::uint32_t mul) {
        return (std::uint32_t(average(s[0], mul)) << 24) |
               (std::uint32_t(average(s[1], mul)) << 16) |
               (std::uint32_t(average(s[2], mul)) << 8) | average(s[3], mul);
    };
    auto addPx = [](std::uint32_t* s, std::uint32_t p, int sign) {
        s[0] += std::uint32_t(sign * int(p >> 24));
        s[1] += std::uint32_t(sign * int((p >> 16) & 0xff));
        s[2] += std::uint32_t(sign * int((p >> 8) & 0xff));
        s[3] += std::uint32_t(sign * int(p & 0xff));
    };
    for (int pass = 0; pass < passes; ++pass) {
        if (rx > 0) {
            std::uint32_t* line = buf.data();
            for (int y = 0; y < h; ++y) {
                std::uint32_t* row = v.row(y);
                std::memcpy(line, row, std::size_t(w) * 4);
                std::uint32_t s[4] = {0, 0, 0, 0};
                for (int i = 0; i <= rx && i < w; ++i)
                    addPx(s, line[i], 1);
                for (int i = 0; i < w; ++i) {
                    row[i] = pack(s, mulX);
                    if (i + rx + 1 < w)
                        addPx(s, line[i + rx + 1], 1);
                    if (i - rx >= 0)
                        addPx(s, line[i - rx], -1);
                }
            }
        }
        if (ry > 0) {
            // Columns one at a time through a copy of the column (keeps the code simple; rows of
            // a column are a stride apart, so copy them out first).
            std::uint32_t* col = buf.data();
            for (int x = 0; x < w; ++x) {
                for (int y = 0; y < h; ++y)
                    col[y] = v.row(y)[x];
                std::uint32_t s[4] = {0, 0, 0, 0};
                for (int i = 0; i <= ry && i < h; ++i)
                    addPx(s, col[i], 1);
                for (int y = 0; y < h; ++y) {
                    v.row(y)[x] = pack(s, mulY);
                    if (y + ry + 1 < h)
                        addPx(s, col[y + ry + 1], 1);
                    if (y - ry >= 0)
                        addPx(s, col[y - ry], -1);
                }
            }
        }
    }
}

} // namespace engine::pixel
