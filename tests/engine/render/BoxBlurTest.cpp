// The box blur of an 8-bit plane against the plain definition: each pass replaces a sample by
// the rounded mean of its window, samples outside the plane reading as the edge value; passes
// along x and along y may be taken in either order, so the result may differ by the rounding of
// one step per pass.
#include "engine/pixel/PixelOps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {
using Plane = std::vector<std::uint8_t>;

Plane referencePass(const Plane& in, int w, int h, int r, bool alongX, std::uint8_t edge) {
    Plane out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            long sum = 0;
            for (int k = -r; k <= r; ++k) {
                int xx = alongX ? x + k : x, yy = alongX ? y : y + k;
                bool inside = xx >= 0 && xx < w && yy >= 0 && yy < h;
                sum += inside ? in[std::size_t(yy) * std::size_t(w) + std::size_t(xx)] : edge;
            }
            long window = 2 * r + 1;
            out[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                static_cast<std::uint8_t>((sum + window / 2) / window);
        }
    return out;
}

Plane reference(Plane p, int w, int h, int rx, int ry, int passes, std::uint8_t edge) {
    for (int i = 0; i < passes; ++i) {
        if (rx > 0)
            p = referencePass(p, w, h, rx, true, edge);
        if (ry > 0)
            p = referencePass(p, w, h, ry, false, edge);
    }
    return p;
}

TEST(BoxBlur, MatchesTheMeanOfEveryWindowWhateverThePlaneRadiusOrEdge) {
    struct Row {
        int w, h, rx, ry, passes;
        std::uint8_t edge;
    } rows[] = {
        {37, 23, 5, 5, 2, 0},       // a glow's usual blur on a plane that is not square
        {23, 37, 3, 0, 1, 0},       // along x only
        {16, 9, 0, 4, 3, 0},        // along y only
        {30, 20, 4, 7, 2, 255},     // an inner glow's edge
        {5, 3, 9, 9, 1, 0},         // windows wider than the plane
        {300, 2, 128, 1, 1, 255},   // the largest radius: sums of 257 samples of 255
        {270, 3, 127, 127, 1, 255}, // the widest window whose sums fit in 16 bits
        {1, 1, 2, 2, 15, 255},      // one sample, the most passes
    };
    std::mt19937 rng(7);
    for (const auto& r : rows) {
        Plane p(std::size_t(r.w) * std::size_t(r.h));
        for (auto& v : p)
            v = static_cast<std::uint8_t>(rng() % 2 ? 255 : rng() % 256);
        Plane want = reference(p, r.w, r.h, r.rx, r.ry, r.passes, r.edge);
        engine::pixel::boxBlurPlane(p.data(), r.w, r.h, r.rx, r.ry, r.passes, r.edge);
        int worst = 0;
        for (std::size_t i = 0; i < p.size(); ++i)
            worst = std::max(worst, std::abs(int(p[i]) - int(want[i])));
        EXPECT_LE(worst, r.passes) << r.w << "x" << r.h << " radius " << r.rx << "," << r.ry
                                   << " passes " << r.passes << " edge " << int(r.edge);
    }
}
} // namespace
