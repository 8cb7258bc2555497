/*
 * Paints the parts of a landscape in two ways: sky, glow, fog, plants and buildings are Cairo
 * paths with gradients, while stars, clouds, mountains, ground and water are computed pixel by
 * pixel. Callers layer from back to front, since later parts cover earlier ones and the water
 * mirrors what already stands above its shoreline. Functions that take an Rng share the caller's
 * sequence, so adding or removing a draw changes everything painted later with it. Trees and
 * bushes are piled up from the same leafy blob.
 */
#include "scenery.h"

#include <algorithm>

namespace art {

void paintSky(cairo_t* cr, int w, double horizonY, const Sky& s) {
    auto p = linear(0, 0, 0, horizonY);
    stop(p, 0, s.top);
    stop(p, 0.55, s.mid);
    stop(p, 1, s.horizon);
    cairo_set_source(cr, p.get());
    // The fill runs 2 px past the horizon, where the gradient repeats its last colour, so ground
    // starting a fraction of a pixel lower leaves no gap.
    cairo_rectangle(cr, 0, 0, w, horizonY + 2);
    cairo_fill(cr);
}

// The light drops fast near the centre: with a = 0.4 the opacity is 0.18 at a quarter of the
// radius and 0 at the rim, so no edge shows.
void paintGlow(cairo_t* cr, double x, double y, double r, Rgb c, double a) {
    auto p = radial(x, y, 0, r);
    stop(p, 0, c, a);
    stop(p, 0.25, c, a * 0.45);
    stop(p, 1, c, 0);
    cairo_set_source(cr, p.get());
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
}

void paintStars(cairo_surface_t* s, uint32_t seed, double maxY, int count) {
    Pixels px(s);
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        // Multiplying two draws crowds the stars towards the top: the mean y is about a quarter of
        // maxY instead of half.
        int x = rng.irange(0, px.w - 1), y = static_cast<int>(rng.uni() * rng.uni() * maxY);
        double b = rng.range(0.3, 1.0) * (1 - y / maxY * 0.6);
        Rgb c = mix(hex(0xFFFFFF), rng.chance(0.3) ? hex(0xFFE7B0) : hex(0xBFD8FF), 0.4);
        px.blend(x, y, c, b);
        // Because of the fade above, b can pass 0.85 only while y is under a quarter of maxY, so
        // these cross-shaped halos stay high in the sky.
        if (b > 0.85) {
            px.blend(x + 1, y, c, b * 0.4);
            px.blend(x - 1, y, c, b * 0.4);
            px.blend(x, y + 1, c, b * 0.4);
            px.blend(x, y - 1, c, b * 0.4);
        }
    }
}

// Clouds fade out at both ends of the strip, as band is a half sine that is 0 at y0 and y1 and 1
// midway. A larger cover lowers the density needed: at 0.4, cloud starts at density 0.6 and is
// full at 0.85.
void paintClouds(cairo_surface_t* s, uint32_t seed, double y0, double y1, Rgb lit, Rgb shadow,
                 double cover, double scale) {
    Pixels px(s);
    Noise n(seed);
    int ya = std::max(0, static_cast<int>(y0)), yb = std::min(px.h, static_cast<int>(y1));
    for (int y = ya; y < yb; ++y) {
        double band = std::sin(M_PI * (y - y0) / (y1 - y0));
        for (int x = 0; x < px.w; ++x) {
            double fx = x / scale, fy = (y / scale) * 2.2;
            double d = n.fbm(fx, fy, 5) * 0.5 + 0.5;
            double v = smooth(1 - cover, 1 - cover + 0.25, d) * band;
            // Skips the second noise sum where the cloud would be invisible anyway.
            if (v <= 0.01)
                continue;
            double top = n.fbm(fx, fy - 0.08, 5) * 0.5 + 0.5; // density just above: self-shadow
            // Less density above than here means the upper rim of a cloud, which catches the
            // light: a difference of 0.05 gives 0.8, equal densities give 0.5.
            double light = clamp01(0.5 + (d - top) * 6);
            px.blend(x, y, mix(shadow, lit, light), v * 0.9);
        }
    }
}

// Fills from the crest down to the bottom edge of the surface, so far ranges must be painted
// before near ones. Returns the crest's y for each column, fractional, and negative where the
// crest lies above the picture.
std::vector<double> paintRange(cairo_surface_t* s, const Range& r) {
    Pixels px(s);
    Noise n(r.seed);
    std::vector<double> raw(px.w), crest(px.w);
    double lo = 1e9, hi = -1e9;
    for (int x = 0; x < px.w; ++x) {
        double f = x * r.freq;
        double smoothH = n.fbm(f, 0.5, 4) * 0.5 + 0.5;
        double sharpH = n.ridge(f * 0.7, 3.1, 5);
        raw[x] = smoothH * (1 - r.sharp) + sharpH * r.sharp;
        lo = std::min(lo, raw[x]);
        hi = std::max(hi, raw[x]);
    }
    // Stretches the profile so that its lowest point stands 0.12 of the height above base and its
    // highest the full height: base 600 and height 200 give crests from y 576 up to 400. The 1e-9
    // keeps a flat profile from dividing by zero.
    for (int x = 0; x < px.w; ++x)
        crest[x] = r.base - r.height * (0.12 + 0.88 * (raw[x] - lo) / (hi - lo + 1e-9));
    const double hiY = r.base - r.height;
    for (int x = 0; x < px.w; ++x) {
        int xl = std::max(0, x - 6), xr = std::min(px.w - 1, x + 6);
        // Measured over up to 12 columns to even out jitter. y grows downwards, so a positive
        // difference is ground falling to the right, which brightens when lightDir is positive.
        double slope = (crest[xr] - crest[xl]) / (xr - xl) * r.lightDir; // > 0: facing light
        double top = crest[x];
        double peak = clamp01(1 - (top - hiY) / r.height); // 1 at the highest crest
        // Snow reaches deeper below high crests: the peak factor is 0.62 at the highest crest and
        // about 0.13 at the lowest.
        double snowLine = r.snow * r.height * (0.12 + 0.5 * peak * peak) *
                          (0.75 + 0.5 * (n.fbm(x * 0.02, 7.7, 3) + 0.5));
        int y0 = std::max(0, static_cast<int>(std::floor(top)));
        for (int y = y0; y < px.h; ++y) {
            // Softens the outline: with top at 400.3, row 400 gets 0.7 and the rows below it 1.
            double cover = clamp01(y + 1 - top);
            double depth = (y - top) / (r.height + 1);
            // rocky relief: an isotropic ridged height field, lit from the side
            double fq = r.freq * 5;
            double g0 = n.ridge(x * fq, y * fq * 1.4, 4);
            double g1 = n.ridge((x + 2) * fq, y * fq * 1.4, 4);
            double gully = g0;
            double relief = (g1 - g0) * 40 * r.lightDir / (1 + r.freq * 300);
            double tex = n.fbm(x * 0.05, y * 0.05, 3);
            // tanh bounds the slope and relief terms to 0.4 and 0.35, so a very steep spot can't
            // drown the others.
            double litAmt = clamp01(0.5 + std::tanh(slope * 2.5) * 0.4 + std::tanh(relief) * 0.35 +
                                    tex * 0.12 - depth * 0.25);
            Rgb c = mix(r.shadow, r.lit, litAmt);
            if (r.snow > 0) {
                // Pixels of snow left below this point. The gully factor of 0.7 to 1.3 frays the
                // snow line, and the step after it fades the edge over 8 px.
                double edge = snowLine * (0.7 + 0.6 * gully) - (y - top);
                double sn = smooth(-4, 4, edge);
                Rgb snowC = mix(mix(r.shadow, hex(0xD8E0F0), 0.6), hex(0xFFFFFF), litAmt);
                c = mix(c, snowC, sn);
            }
            // Haze starts to thicken 0.3 heights below the crest and has added its full 0.55 at
            // 1.6 heights, so the foot of the range pales.
            double haze = clamp01(r.hazeAmt + smooth(0.3, 1.6, depth) * 0.55);
            c = mix(c, r.haze, haze);
            px.blend(x, y, c, cover);
        }
    }
    return crest;
}

// Overwrites the pixels from g.top to the bottom edge instead of blending, so it has to run before
// anything standing on the ground is painted.
void paintGround(cairo_surface_t* s, const Ground& g) {
    Pixels px(s);
    Noise n(g.seed);
    for (int y = std::max(0, static_cast<int>(g.top)); y < px.h; ++y) {
        double d = (y - g.top) / (px.h - g.top); // 0 far .. 1 near
        // Perspective scale, 0.08 at the far edge and 1 at the near one. Dividing by it shrinks
        // patches with distance: 100 px off the centre line samples 1250 / patch far away but 100
        // / patch up close. The 0.08 keeps the division finite.
        double persp = 0.08 + d * 0.92;
        for (int x = 0; x < px.w; ++x) {
            double fx = (x - px.w / 2.0) / persp / g.patch, fy = (1.0 / persp) * 4.0;
            double v = n.fbm(fx, fy + y * 0.002 / persp, 5) * 0.5 + 0.5;
            double fine = n.at(x * 0.35, y * 0.9) * 0.5 + 0.5;
            Rgb c = mix(g.nearA, g.nearB, smooth(0.3, 0.7, v));
            c = shade(c, 0.9 + fine * 0.18);
            c = mix(g.far, c, smooth(0.0, 0.45, d));
            px.put(x, y, c);
        }
    }
}

// Fills rows y0 to y1 with a rippled mirror image of what lies above y0, so the scenery has to be
// on the surface first. y0 must lie between 1 and the surface height, because the rows above it
// are the source.
void paintWater(cairo_surface_t* s, double y0, double y1, Rgb tint, double tintAmt, uint32_t seed) {
    Pixels px(s);
    Noise n(seed);
    int top = static_cast<int>(y0);
    std::vector<uint32_t> src(static_cast<size_t>(px.w) * top);
    for (int y = 0; y < top; ++y)
        std::copy(px.row(y), px.row(y) + px.w, src.begin() + y * px.w);
    for (int y = top; y < std::min(px.h, static_cast<int>(y1)); ++y) {
        double d = (y - y0) / (y1 - y0);
        for (int x = 0; x < px.w; ++x) {
            double wob = n.fbm(x * 0.004, y * 0.12 / (0.2 + d), 3);
            int sx = std::clamp(static_cast<int>(x + wob * 18 * (0.3 + d)), 0, px.w - 1);
            // Mirrors around y0: with y0 = 500, row 520 reads row 480, moved a little by the
            // ripple. Where the water is deeper than the picture above it, the clamp repeats the
            // top row.
            int sy = std::clamp(static_cast<int>(2 * y0 - y + wob * 10 * d), 0, top - 1);
            uint32_t p = src[sy * px.w + sx];
            // The stored channels are premultiplied, so taking them as plain colour relies on an
            // opaque picture.
            Rgb c{((p >> 16) & 255) / 255.0, ((p >> 8) & 255) / 255.0, (p & 255) / 255.0};
            // Only noise peaks above 0.55 glint: 0.95 gives 0.6, which the factor below turns into
            // 0.36 at the far shore and 0 at the near edge.
            double glint = std::max(0.0, n.at(x * 0.05, y * 0.6 / (0.2 + d)) - 0.55) * 1.5;
            c = mix(c, tint, clamp01(tintAmt + d * 0.25));
            c = mix(c, hex(0xFFFFFF), glint * (1 - d) * 0.6);
            px.put(x, y, c);
        }
    }
}

// Scales a unit circle to the ellipse so that the gradient is squashed along with it. Neither
// radius may be 0, since Cairo puts the context into an error state on a singular matrix.
void paintShadow(cairo_t* cr, double x, double y, double rx, double ry, double a) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    auto p = radial(0, 0, 0, 1);
    stop(p, 0, {0, 0, 0}, a);
    stop(p, 1, {0, 0, 0}, 0);
    cairo_set_source(cr, p.get());
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Stacks 4 to 6 tiers from the bottom up, each overlapping the one below. The tip rises above h:
// with 5 tiers it ends 0.12 + 0.68 + 0.32 = 1.12 h over baseY.
void paintPine(cairo_t* cr, double x, double baseY, double h, Rgb dark, Rgb light, Rng& rng,
               double snow) {
    double w = h * 0.42;
    paintShadow(cr, x + w * 0.15, baseY, w * 0.6, h * 0.05, 0.35);
    source(cr, hex(0x3A2818));
    cairo_rectangle(cr, x - h * 0.03, baseY - h * 0.2, h * 0.06, h * 0.2);
    cairo_fill(cr);
    int tiers = 4 + rng.irange(0, 2);
    for (int t = 0; t < tiers; ++t) {
        double k = static_cast<double>(t) / tiers;
        double ty = baseY - h * 0.12 - k * h * 0.85;
        // Half the tier's width, as it is used on both sides of x.
        double tw = w * (1 - k * 0.8) * rng.range(0.9, 1.1);
        double th = h * 0.32;
        cairo_new_path(cr);
        cairo_move_to(cr, x, ty - th);
        int teeth = 5;
        for (int i = 0; i <= teeth; ++i) { // jagged right flank
            double f = static_cast<double>(i) / teeth;
            cairo_line_to(cr, x + tw * f, ty - th + th * f + (i % 2 ? -th * 0.06 : 0));
        }
        for (int i = teeth; i >= 0; --i) {
            double f = static_cast<double>(i) / teeth;
            cairo_line_to(cr, x - tw * f, ty - th + th * f + (i % 2 ? -th * 0.06 : 0));
        }
        cairo_close_path(cr);
        auto p = linear(x - tw, 0, x + tw, 0);
        stop(p, 0, light);
        stop(p, 0.55, mix(light, dark, 0.6));
        stop(p, 1, shade(dark, 0.8));
        cairo_set_source(cr, p.get());
        cairo_fill_preserve(cr);
        source(cr, shade(dark, 0.55), 0.6);
        cairo_set_line_width(cr, std::max(1.0, h * 0.006));
        cairo_stroke(cr);
        if (snow > 0) {
            cairo_new_path(cr);
            cairo_move_to(cr, x, ty - th);
            cairo_line_to(cr, x - tw * 0.85, ty - th * 0.12);
            cairo_curve_to(cr, x - tw * 0.4, ty - th * 0.35, x + tw * 0.1, ty - th * 0.2,
                           x + tw * 0.5, ty - th * 0.45);
            cairo_close_path(cr);
            source(cr, hex(0xF4F8FF), snow);
            cairo_fill(cr);
        }
    }
}

// The outline comes from a hash of position and size, not from an Rng, so the same blob gets the
// same edge each time and the caller's random sequence is untouched.
void paintBlob(cairo_t* cr, double x, double y, double r, Rgb dark, Rgb light) {
    auto p = radial(x - r * 0.35, y - r * 0.4, r * 0.1, r * 1.2);
    stop(p, 0, light);
    stop(p, 0.7, mix(light, dark, 0.7));
    stop(p, 1, dark);
    cairo_set_source(cr, p.get());
    // a leafy, scalloped edge instead of a perfect circle
    const int n = 28;
    uint32_t h = static_cast<uint32_t>(x * 131 + y * 71 + r * 17);
    for (int i = 0; i <= n; ++i) {
        double a = 2 * M_PI * i / n;
        h = h * 1664525u + 1013904223u;
        // Keeps the radius between 0.84 r and 1.06 r: a random part of up to 0.1 and a seven-lobed
        // wave whose phase depends on r.
        double rr = r * (0.9 + 0.1 * ((h >> 16) & 255) / 255.0 + 0.06 * std::sin(a * 7 + r));
        if (i == 0)
            cairo_move_to(cr, x + std::cos(a) * rr, y + std::sin(a) * rr);
        else
            cairo_line_to(cr, x + std::cos(a) * rr, y + std::sin(a) * rr);
    }
    cairo_close_path(cr);
    cairo_fill_preserve(cr);
    source(cr, shade(dark, 0.6), 0.35);
    cairo_set_line_width(cr, std::max(0.8, r * 0.03));
    cairo_stroke(cr);
}

// size is a scale, not the height: the canopy is centred 0.9 size above baseY and its blobs can
// reach about 1.45 size.
void paintTree(cairo_t* cr, double x, double baseY, double size, Rgb dark, Rgb light, Rng& rng) {
    paintShadow(cr, x + size * 0.1, baseY, size * 0.55, size * 0.1, 0.4);
    // trunk with two branches
    cairo_new_path(cr);
    cairo_move_to(cr, x - size * 0.07, baseY);
    cairo_curve_to(cr, x - size * 0.04, baseY - size * 0.3, x - size * 0.05, baseY - size * 0.5,
                   x - size * 0.2, baseY - size * 0.75);
    cairo_line_to(cr, x - size * 0.14, baseY - size * 0.77);
    cairo_curve_to(cr, x, baseY - size * 0.6, x + size * 0.02, baseY - size * 0.62, x + size * 0.18,
                   baseY - size * 0.8);
    cairo_line_to(cr, x + size * 0.22, baseY - size * 0.76);
    cairo_curve_to(cr, x + size * 0.06, baseY - size * 0.5, x + size * 0.05, baseY - size * 0.3,
                   x + size * 0.08, baseY);
    cairo_close_path(cr);
    auto tp = linear(x - size * 0.1, 0, x + size * 0.1, 0);
    stop(tp, 0, hex(0x7A5A3A));
    stop(tp, 1, hex(0x2E1E12));
    cairo_set_source(cr, tp.get());
    cairo_fill(cr);
    // canopy: back blobs dark, front blobs lit
    double cy = baseY - size * 0.9;
    // Layers of 11, 8 and 5 blobs, each painted over the last and gathered closer to the centre,
    // higher and brighter, which gives the crown its volume.
    for (int layer = 0; layer < 3; ++layer) {
        int n = 11 - layer * 3;
        for (int i = 0; i < n; ++i) {
            double a = rng.range(0, 2 * M_PI);
            double d = rng.range(0, 0.45 - layer * 0.1) * size;
            double r = size * rng.range(0.14, 0.22) * (1 - layer * 0.12);
            Rgb dk = mix(dark, light, layer * 0.15), lt = mix(dark, light, 0.55 + layer * 0.22);
            paintBlob(cr, x + std::cos(a) * d * 1.2,
                      cy + std::sin(a) * d * 0.7 - layer * size * 0.05, r, dk, lt);
        }
    }
}

void paintBush(cairo_t* cr, double x, double y, double size, Rgb dark, Rgb light, Rng& rng) {
    paintShadow(cr, x, y, size * 0.8, size * 0.18, 0.35);
    for (int i = 0; i < 5; ++i) {
        double ox = rng.range(-0.5, 0.5) * size, oy = -rng.range(0.2, 0.55) * size;
        paintBlob(cr, x + ox, y + oy, size * rng.range(0.3, 0.45), dark, light);
    }
}

void paintRock(cairo_t* cr, double x, double y, double size, Rgb dark, Rgb light, Rng& rng) {
    paintShadow(cr, x + size * 0.15, y, size * 0.9, size * 0.2, 0.45);
    int n = 7;
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < n; ++i) {
        // Seven corners over the upper half circle, from left to right; the first and last lie on
        // y, which gives the rock a flat foot.
        double a = M_PI + M_PI * i / (n - 1);
        double r = size * rng.range(0.7, 1.0);
        pts.push_back({x + std::cos(a) * r, y + std::sin(a) * r * 0.8});
    }
    cairo_new_path(cr);
    cairo_move_to(cr, pts[0].first, y);
    for (auto& p : pts)
        cairo_line_to(cr, p.first, p.second);
    cairo_line_to(cr, pts.back().first, y);
    cairo_close_path(cr);
    auto p = linear(x - size, y - size, x + size, y);
    stop(p, 0, light);
    stop(p, 0.5, mix(light, dark, 0.5));
    stop(p, 1, dark);
    cairo_set_source(cr, p.get());
    cairo_fill_preserve(cr);
    source(cr, shade(dark, 0.5), 0.7);
    cairo_set_line_width(cr, std::max(1.0, size * 0.04));
    cairo_stroke(cr);
    // a lit facet
    cairo_move_to(cr, pts[1].first, pts[1].second);
    // Corners 1 to 3 are the upper left of the outline, so the facet agrees with the light of the
    // gradient.
    cairo_line_to(cr, pts[2].first, pts[2].second);
    cairo_line_to(cr, pts[3].first, pts[3].second);
    cairo_line_to(cr, x - size * 0.1, y - size * 0.2);
    cairo_close_path(cr);
    source(cr, shade(light, 1.15), 0.35);
    cairo_fill(cr);
}

// The round line cap stays set on cr after the return, so later strokes have it too.
void paintGrass(cairo_t* cr, double x, double y, double size, Rgb c, Rng& rng) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 7; ++i) {
        double dx = rng.range(-0.5, 0.5) * size, lean = rng.range(-0.6, 0.6) * size;
        double hh = size * rng.range(0.6, 1.2);
        cairo_move_to(cr, x + dx, y);
        cairo_curve_to(cr, x + dx, y - hh * 0.5, x + dx + lean * 0.5, y - hh * 0.8, x + dx + lean,
                       y - hh);
        source(cr, shade(c, rng.range(0.75, 1.25)), 0.9);
        cairo_set_line_width(cr, std::max(0.8, size * 0.07));
        cairo_stroke(cr);
    }
}

void paintFlowers(cairo_t* cr, double x, double y, double spread, int n, Rng& rng) {
    // irange is inclusive, so the upper bound of 4 below has to follow the length of this list.
    const uint32_t cols[] = {0xF6E05A, 0xF2F2F2, 0xE8708A, 0xB48CF0, 0xF29A3E};
    for (int i = 0; i < n; ++i) {
        double fx = x + rng.range(-1, 1) * spread, fy = y + rng.range(-0.3, 0.3) * spread;
        // Absolute y serves as nearness: the factor is 0.7 at y 200 and 1.5 at y 1000.
        double r = rng.range(1.2, 2.6) * (0.5 + (fy / 1000.0));
        source(cr, hex(cols[rng.irange(0, 4)]), 0.95);
        cairo_arc(cr, fx, fy, r, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

// x is the left edge of the front wall, unlike the tower and column, where it is the centre. The
// roof adds 0.55 h, so a house with h = 80 reaches 124 px up.
void paintHouse(cairo_t* cr, double x, double baseY, double w, double h, Rgb wall, Rgb roof,
                bool litWindows, Rng& rng) {
    paintShadow(cr, x + w * 0.55, baseY, w * 0.7, h * 0.1, 0.4);
    double roofH = h * 0.55;
    // side wall in shade
    double side = w * 0.35;
    cairo_rectangle(cr, x + w, baseY - h, side, h);
    source(cr, shade(wall, 0.6));
    cairo_fill(cr);
    // front wall with timber
    auto wp = linear(x, baseY - h, x, baseY);
    stop(wp, 0, shade(wall, 1.05));
    stop(wp, 1, shade(wall, 0.8));
    cairo_rectangle(cr, x, baseY - h, w, h);
    cairo_set_source(cr, wp.get());
    cairo_fill(cr);
    source(cr, hex(0x4A3220), 0.9);
    cairo_set_line_width(cr, std::max(1.5, w * 0.03));
    cairo_rectangle(cr, x, baseY - h, w, h);
    cairo_move_to(cr, x, baseY - h * 0.5);
    cairo_line_to(cr, x + w, baseY - h * 0.5);
    cairo_stroke(cr);
    // gable roof: front triangle and side slope
    cairo_move_to(cr, x - w * 0.08, baseY - h);
    cairo_line_to(cr, x + w / 2, baseY - h - roofH);
    cairo_line_to(cr, x + w * 1.08, baseY - h);
    cairo_close_path(cr);
    source(cr, shade(wall, 0.9));
    cairo_fill_preserve(cr);
    source(cr, hex(0x4A3220), 0.9);
    cairo_stroke(cr);
    cairo_move_to(cr, x + w / 2, baseY - h - roofH);
    cairo_line_to(cr, x + w / 2 + side, baseY - h - roofH + side * 0.15);
    cairo_line_to(cr, x + w * 1.1 + side, baseY - h + side * 0.1);
    cairo_line_to(cr, x + w * 1.08, baseY - h);
    cairo_close_path(cr);
    auto rp = linear(x + w / 2, baseY - h - roofH, x + w, baseY - h);
    stop(rp, 0, shade(roof, 1.1));
    stop(rp, 1, shade(roof, 0.7));
    cairo_set_source(cr, rp.get());
    cairo_fill_preserve(cr);
    source(cr, shade(roof, 0.4));
    cairo_stroke(cr);
    // roof tiles
    source(cr, shade(roof, 0.55), 0.6);
    cairo_set_line_width(cr, std::max(1.0, w * 0.015));
    for (int i = 1; i < 5; ++i) {
        // f runs from ridge to eaves. The 0.58 w is the way from the ridge at 0.5 w to the eave at
        // 1.08 w, so each line starts on the gable edge.
        double f = i / 5.0;
        cairo_move_to(cr, x + w / 2 + (w * 0.58) * f, baseY - h - roofH * (1 - f));
        cairo_line_to(cr, x + w / 2 + (w * 0.58) * f + side,
                      baseY - h - roofH * (1 - f) + side * 0.12);
        cairo_stroke(cr);
    }
    // door and windows
    cairo_rectangle(cr, x + w * 0.4, baseY - h * 0.42, w * 0.2, h * 0.42);
    source(cr, hex(0x3B2414));
    cairo_fill(cr);
    Rgb win = litWindows ? hex(0xFFD27A) : hex(0x2A3440);
    for (int i = 0; i < 2; ++i) {
        double wx = x + w * (i == 0 ? 0.12 : 0.68);
        cairo_rectangle(cr, wx, baseY - h * 0.85, w * 0.2, h * 0.22);
        source(cr, win);
        cairo_fill(cr);
        if (litWindows)
            paintGlow(cr, wx + w * 0.1, baseY - h * 0.74, w * 0.35, hex(0xFFB050), 0.35);
        // The fill emptied the path, so the rectangle is added again; framing after the glow keeps
        // the frame from being washed out.
        cairo_rectangle(cr, wx, baseY - h * 0.85, w * 0.2, h * 0.22);
        source(cr, hex(0x3B2414));
        cairo_set_line_width(cr, std::max(1.0, w * 0.02));
        cairo_stroke(cr);
    }
    if (rng.chance(0.5)) { // chimney
        cairo_rectangle(cr, x + w * 0.75, baseY - h - roofH * 0.75, w * 0.1, roofH * 0.4);
        source(cr, shade(wall, 0.5));
        cairo_fill(cr);
    }
}

void paintTower(cairo_t* cr, double x, double baseY, double w, double h, Rgb wall, Rgb roof,
                bool litWindows) {
    auto wp = linear(x - w / 2, 0, x + w / 2, 0);
    stop(wp, 0, shade(wall, 1.1));
    stop(wp, 1, shade(wall, 0.55));
    cairo_rectangle(cr, x - w / 2, baseY - h, w, h);
    cairo_set_source(cr, wp.get());
    cairo_fill(cr);
    // battlements
    for (int i = 0; i < 4; ++i) {
        cairo_rectangle(cr, x - w / 2 - w * 0.06 + i * w * 0.34, baseY - h - w * 0.18, w * 0.2,
                        w * 0.2);
    }
    cairo_set_source(cr, wp.get());
    cairo_fill(cr);
    // A black roof colour means no roof, leaving the battlements open.
    if (roof.r + roof.g + roof.b > 0) {
        cairo_move_to(cr, x - w * 0.62, baseY - h - w * 0.15);
        cairo_line_to(cr, x, baseY - h - w * 1.5);
        cairo_line_to(cr, x + w * 0.62, baseY - h - w * 0.15);
        cairo_close_path(cr);
        auto rp = linear(x - w / 2, 0, x + w / 2, 0);
        stop(rp, 0, shade(roof, 1.15));
        stop(rp, 1, shade(roof, 0.5));
        cairo_set_source(cr, rp.get());
        cairo_fill(cr);
    }
    Rgb win = litWindows ? hex(0xFFD27A) : hex(0x1E2430);
    for (int i = 0; i < 3; ++i) {
        double wy = baseY - h * (0.3 + i * 0.25);
        cairo_move_to(cr, x - w * 0.07, wy);
        cairo_line_to(cr, x - w * 0.07, wy - w * 0.2);
        // With y pointing down, the arc from pi to 2 pi passes over the top and gives a
        // round-headed window.
        cairo_arc(cr, x, wy - w * 0.2, w * 0.07, M_PI, 2 * M_PI);
        cairo_line_to(cr, x + w * 0.07, wy);
        cairo_close_path(cr);
        source(cr, win);
        cairo_fill(cr);
        if (litWindows)
            paintGlow(cr, x, wy - w * 0.12, w * 0.5, hex(0xFFB050), 0.25);
    }
}

void paintColumn(cairo_t* cr, double x, double baseY, double w, double h, Rgb stone, bool broken,
                 Rng& rng) {
    paintShadow(cr, x + w * 0.8, baseY, w * 1.4, w * 0.25, 0.45);
    // base and capital blocks
    auto block = [&](double bx, double by, double bw, double bh) {
        auto p = linear(bx, 0, bx + bw, 0);
        stop(p, 0, shade(stone, 1.1));
        stop(p, 0.6, stone);
        stop(p, 1, shade(stone, 0.5));
        cairo_rectangle(cr, bx, by, bw, bh);
        cairo_set_source(cr, p.get());
        cairo_fill_preserve(cr);
        source(cr, shade(stone, 0.35), 0.8);
        cairo_set_line_width(cr, std::max(1.0, w * 0.04));
        cairo_stroke(cr);
    };
    block(x - w * 0.7, baseY - w * 0.3, w * 1.4, w * 0.3);
    double top = baseY - h;
    // shaft, fluted
    cairo_new_path(cr);
    cairo_move_to(cr, x - w / 2, baseY - w * 0.3);
    // A broken top takes four draws from rng and a whole one none, so switching the flag changes
    // later objects that use the same generator.
    if (broken) {
        double bt = top + h * 0.05;
        cairo_line_to(cr, x - w / 2, bt + w * rng.range(0.2, 0.6));
        cairo_line_to(cr, x - w * 0.15, bt + w * rng.range(-0.1, 0.3));
        cairo_line_to(cr, x + w * 0.1, bt + w * rng.range(0.3, 0.7));
        cairo_line_to(cr, x + w / 2, bt + w * rng.range(0.0, 0.4));
    } else {
        cairo_line_to(cr, x - w / 2, top + w * 0.3);
        cairo_line_to(cr, x + w / 2, top + w * 0.3);
    }
    cairo_line_to(cr, x + w / 2, baseY - w * 0.3);
    cairo_close_path(cr);
    auto p = linear(x - w / 2, 0, x + w / 2, 0);
    stop(p, 0, shade(stone, 1.15));
    stop(p, 0.4, stone);
    stop(p, 1, shade(stone, 0.45));
    cairo_set_source(cr, p.get());
    cairo_fill_preserve(cr);
    cairo_save(cr);
    // Keeps the outline both as clip and as path. The flutes run past the shaft at both ends and
    // are cut by the clip, and one stroke draws them together with the outline.
    cairo_clip_preserve(cr);
    source(cr, shade(stone, 0.5), 0.5);
    cairo_set_line_width(cr, std::max(1.0, w * 0.05));
    for (int i = 1; i < 5; ++i) {
        cairo_move_to(cr, x - w / 2 + w * i / 5.0, baseY);
        cairo_line_to(cr, x - w / 2 + w * i / 5.0, top);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    source(cr, shade(stone, 0.35), 0.8);
    cairo_set_line_width(cr, std::max(1.0, w * 0.04));
    cairo_stroke(cr);
    if (!broken)
        block(x - w * 0.7, top, w * 1.4, w * 0.3);
}

// thick is half the band: the opacity is a at y and falls to 0 at that distance above and below.
void paintFog(cairo_t* cr, int w, double y, double thick, Rgb c, double a) {
    auto p = linear(0, y - thick, 0, y + thick);
    stop(p, 0, c, 0);
    stop(p, 0.5, c, a);
    stop(p, 1, c, 0);
    cairo_set_source(cr, p.get());
    cairo_rectangle(cr, 0, y - thick, w, thick * 2);
    cairo_fill(cr);
}

void paintRays(cairo_t* cr, double x, double y, int w, int h, Rgb c, double a, Rng& rng) {
    cairo_save(cr);
    // Adding brightens what lies below instead of covering it; the restore brings back the former
    // operator.
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    for (int i = 0; i < 6; ++i) {
        double ang = M_PI * 0.5 + rng.range(-0.6, 0.6);
        double spread = rng.range(0.02, 0.06);
        // The picture's diagonal, 2000 px for 1600 x 1200. The gradient fades out at 0.8 of it, so
        // the far edge of the triangle doesn't show.
        double len = std::hypot(w, h);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + std::cos(ang - spread) * len, y + std::sin(ang - spread) * len);
        cairo_line_to(cr, x + std::cos(ang + spread) * len, y + std::sin(ang + spread) * len);
        cairo_close_path(cr);
        auto p = radial(x, y, 0, len * 0.8);
        stop(p, 0, c, a * rng.range(0.5, 1.0));
        stop(p, 1, c, 0);
        cairo_set_source(cr, p.get());
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// For 1600 x 1200 the half-width is 224 px at y 600 and 480 px at y 1200. Points on the top edge
// count as inside, points on the slanted sides don't.
bool inStage(double x, double y, int w, int h) {
    // a trapezoid from the middle distance down to the bottom edge, widening towards the viewer
    const double top = h * 0.5;
    if (y < top)
        return false;
    double t = (y - top) / (h - top);
    return std::fabs(x - w * 0.5) < w * (0.14 + 0.16 * t);
}

} // namespace art
