// The site pictures of the world (forest, plain, cave, lake, town, desert, snow, ruins) and the
// three login backgrounds. Each scene keeps the lower middle open: that is where portraits stand.
#include "maps.h"

#include "scenery.h"

#include <algorithm>
#include <functional>

namespace art {

namespace {

// Places things at random points of the ground, far ones first, skipping the portraits' stage.
struct Spot {
    // The point is where the thing touches the ground. Scale grows with nearness, from about
    // minScale at the horizon to 1 at the bottom edge, and the scenes multiply their sizes by it.
    double x, y, scale;
};
// The result is sorted from far to near, so a caller that paints in order gets near things over
// far ones. It may hold fewer than n spots. The call draws from the caller's rng, so changing n
// also changes what the scene draws afterwards.
std::vector<Spot> scatter(Rng& rng, int n, int w, int h, double horizon, bool keepStage,
                          double minScale = 0.15) {
    std::vector<Spot> out;
    // At most four tries per wanted spot are made, 280 for n = 70. The limit ends the loop even
    // when the stage swallows most of the points.
    for (int i = 0; i < n * 4 && static_cast<int>(out.size()) < n; ++i) {
        // The exponent below 1 shifts the points towards the viewer: a draw of 0.5 becomes about
        // 0.57.
        double d = std::pow(rng.uni(), 0.8);
        double y = horizon + 6 + d * (h - horizon - 6);
        // Points may fall up to 5% of the width outside, so that trees and rocks are cut by the
        // picture's edge and do not stop short of it.
        double x = rng.range(-0.05, 1.05) * w;
        if (keepStage && inStage(x, y, w, h))
            continue;
        // With minScale 0.15, a spot halfway down the ground gets 0.575.
        out.push_back({x, y, minScale + (1 - minScale) * (y - horizon) / (h - horizon)});
    }
    std::sort(out.begin(), out.end(), [](const Spot& a, const Spot& b) { return a.y < b.y; });
    return out;
}

// Darkens the borders and then adds grain over the whole picture. It has to be a scene's last
// step, since anything painted later would lack both.
void finish(const Surface& s, int w, int h, uint32_t seed, double vig) {
    auto cr = makeCtx(s);
    vignette(cr.get(), w, h, vig);
    grain(s.get(), seed, 0.05);
}

// A painted path of trodden earth into the middle of the picture.
void paintPath(cairo_t* cr, int w, int h, double horizon, Rgb c, double a) {
    // The path is 5% of the width at its far end and 55% at the bottom edge, which gives the
    // impression of depth.
    cairo_move_to(cr, w * 0.47, horizon + 10);
    cairo_curve_to(cr, w * 0.44, horizon + (h - horizon) * 0.3, w * 0.3, h * 0.75, w * 0.25, h);
    cairo_line_to(cr, w * 0.8, h);
    cairo_curve_to(cr, w * 0.7, h * 0.75, w * 0.56, horizon + (h - horizon) * 0.3, w * 0.52,
                   horizon + 10);
    cairo_close_path(cr);
    auto p = linear(0, horizon, 0, h);
    // Opacity starts at 30% of a near the horizon and reaches a at the bottom, so the far end
    // melts into the ground.
    stop(p, 0, c, a * 0.3);
    stop(p, 1, c, a);
    cairo_set_source(cr, p.get());
    cairo_fill(cr);
}

} // namespace

// Like the other scenes, this one paints from sky to foreground, and a near layer simply covers
// the far ones. The random choices come from seed, in the order of the calls. An extra draw in the
// middle therefore changes everything random that follows it from the same rng.
Surface paintForest(int w, int h, uint32_t seed) {
    auto s = makeSurface(w, h);
    auto cr = makeCtx(s);
    Rng rng(seed);
    double hz = h * 0.42;
    paintSky(cr.get(), w, hz, {hex(0x5E8FC8), hex(0xA9CBE0), hex(0xE6EFD8)});
    paintGlow(cr.get(), w * 0.7, hz * 0.35, h * 0.5, hex(0xFFF4D0), 0.5);
    // The noise layers take seed + 1, seed + 2 and so on. The offsets keep clouds, hills and
    // ground from sharing one pattern while the scene still depends on a single number.
    paintClouds(s.get(), seed + 1, 0, hz * 0.7, hex(0xFFFFFF), hex(0xA8B8CC), 0.45, w * 0.25);
    paintRange(s.get(), {hz, h * 0.14, 0.004, 0.4, hex(0x7D9CB0), hex(0x5A7890), hex(0xB8D0DC),
                         0.55, 0, 1, seed + 2});
    // far wall of trees
    for (int i = 0; i < w / 9; ++i) {
        // The count follows the width, 177 pines at 1600 pixels, and the heights follow h, so the
        // wall of trees stays about as dense at other sizes.
        double x = rng.range(0, w);
        paintPine(cr.get(), x, hz + rng.range(0, 14), rng.range(50, 90) * h / 1000, hex(0x3F6657),
                  hex(0x6D9584), rng);
    }
    paintFog(cr.get(), w, hz + 5, 30, hex(0xD8E6DA), 0.6);
    // Fog and ground come after the pines, whose feet stand between hz and hz + 14, so the two
    // blend the lower ends into the land.
    paintGround(s.get(), {hz + 10, hex(0x4E7A34), hex(0x6E9A3E), hex(0x7E9E70), 180, seed + 3});
    paintPath(cr.get(), w, h, hz, hex(0x9A7E52), 0.65);
    auto spots = scatter(rng, 70, w, h, hz, true);
    for (auto& sp : spots) {
        double k = sp.scale * h / 1000;
        double r = rng.uni();
        // Tall trees are allowed in the outer quarters only. There one draw of r gives 55% leaf
        // trees, 25% pines, 10% bushes and 10% rocks. In the middle the same draw gives 90% bushes
        // and 10% rocks, which keeps the view open.
        bool edge = sp.x < w * 0.25 || sp.x > w * 0.75;
        if (edge && r < 0.55)
            paintTree(cr.get(), sp.x, sp.y, 300 * k * rng.range(0.8, 1.3), hex(0x1E4020),
                      hex(0x7FB548), rng);
        else if (edge && r < 0.8)
            paintPine(cr.get(), sp.x, sp.y, 420 * k * rng.range(0.8, 1.2), hex(0x173A2A),
                      hex(0x4E8A58), rng);
        else if (r < 0.9)
            paintBush(cr.get(), sp.x, sp.y, 60 * k, hex(0x2A5424), hex(0x8CC058), rng);
        else
            paintRock(cr.get(), sp.x, sp.y, 40 * k, hex(0x5A5E58), hex(0xA8ACA0), rng);
    }
    for (int i = 0; i < 260; ++i) {
        double y = rng.range(hz + 20, h), x = rng.range(0, w);
        // The factor is 0 at the horizon and 1 at the bottom edge, so tufts grow from about 3 to
        // 17 units. They ignore the stage, unlike the spots from scatter.
        double k = (y - hz) / (h - hz);
        paintGrass(cr.get(), x, y, 14 * k + 3, hex(0x6FA844), rng);
        if (rng.chance(0.15))
            paintFlowers(cr.get(), x, y, 10 * k + 2, 3, rng);
    }
    // The rays start above the picture, at the same x as the glow of the sun, so both seem to have
    // one source.
    paintRays(cr.get(), w * 0.7, -h * 0.1, w, h, hex(0xFFF2C0), 0.07, rng);
    // framing boughs in the top corners
    for (int i = 0; i < 8; ++i) {
        // The first four boughs hang at the left edge and the other four at the right. They come
        // after the rays and stay dark in front of the light.
        double x = i < 4 ? rng.range(-0.1, 0.1) * w : rng.range(0.9, 1.1) * w;
        paintBlob(cr.get(), x, rng.range(-0.05, 0.12) * h, h * rng.range(0.08, 0.14), hex(0x0E2612),
                  hex(0x3C6E2C));
    }
    finish(s, w, h, seed, 0.55);
    return s;
}

// An open scene with its landmarks at the sides: a mill on the left, a farmstead and a fence on
// the right. The far things are painted before the scattered trees, which may stand in front of
// them.
Surface paintPlain(int w, int h, uint32_t seed) {
    auto s = makeSurface(w, h);
    auto cr = makeCtx(s);
    Rng rng(seed);
    double hz = h * 0.45;
    paintSky(cr.get(), w, hz, {hex(0x3F7FD0), hex(0x8DBCEA), hex(0xE8F2F4)});
    paintGlow(cr.get(), w * 0.2, hz * 0.3, h * 0.35, hex(0xFFFBE0), 0.8);
    paintClouds(s.get(), seed + 1, hz * 0.05, hz * 0.85, hex(0xFFFFFF), hex(0x9EB2CC), 0.5,
                w * 0.3);
    paintRange(s.get(), {hz - 10, h * 0.12, 0.003, 0.6, hex(0x9AB0CC), hex(0x7890B0), hex(0xC8DAEA),
                         0.5, 0.5, 1, seed + 2});
    paintRange(s.get(), {hz + 25, h * 0.09, 0.002, 0, hex(0x8EB456), hex(0x5E8A3E), hex(0xB8D0B0),
                         0.3, 0, 1, seed + 4});
    paintGround(s.get(), {hz + 20, hex(0x7BAE3E), hex(0xA6C450), hex(0x9CBE70), 260, seed + 3});
    paintPath(cr.get(), w, h, hz + 20, hex(0xB89A62), 0.5);
    // a far farmstead and lone trees
    paintHouse(cr.get(), w * 0.78, hz + 40, 40 * h / 900, 26 * h / 900, hex(0xE0D0B0),
               hex(0xA04830), false, rng);
    {
        // a windmill on the far hill, sails turned a little
        double mx = w * 0.24, base = hz + 34, u = h / 900.0;
        // The mill is measured in u, one pixel at a height of 900, so its proportions hold at
        // other sizes. The tower narrows from 32 units at the foot to 20 at the top.
        cairo_move_to(cr.get(), mx - 16 * u, base);
        cairo_line_to(cr.get(), mx - 10 * u, base - 62 * u);
        cairo_line_to(cr.get(), mx + 10 * u, base - 62 * u);
        cairo_line_to(cr.get(), mx + 16 * u, base);
        cairo_close_path(cr.get());
        // The gradient runs across the tower from light to dark, which makes the flat shape look
        // round.
        auto tp = linear(mx - 16 * u, 0, mx + 16 * u, 0);
        stop(tp, 0, hex(0xF0E6D0));
        stop(tp, 1, hex(0xA89880));
        cairo_set_source(cr.get(), tp.get());
        cairo_fill(cr.get());
        cairo_move_to(cr.get(), mx - 13 * u, base - 60 * u);
        cairo_line_to(cr.get(), mx, base - 76 * u);
        cairo_line_to(cr.get(), mx + 13 * u, base - 60 * u);
        cairo_close_path(cr.get());
        source(cr.get(), hex(0x8A3A28));
        cairo_fill(cr.get());
        double hx = mx, hy = base - 64 * u;
        for (int k = 0; k < 4; ++k) {
            // The four sails stand a quarter turn apart, and the added 0.35 radians, about 20
            // degrees, keeps them from forming an upright cross.
            double a = 0.35 + k * M_PI / 2;
            double ex = hx + std::cos(a) * 44 * u, ey = hy + std::sin(a) * 44 * u;
            // This vector is at right angles to the sail and 6 units long. Adding it to both ends
            // of the arm turns the line into a blade that lies on one side of it.
            double nx = -std::sin(a) * 6 * u, ny = std::cos(a) * 6 * u;
            cairo_move_to(cr.get(), hx + std::cos(a) * 8 * u, hy + std::sin(a) * 8 * u);
            cairo_line_to(cr.get(), ex, ey);
            cairo_line_to(cr.get(), ex + nx, ey + ny);
            cairo_line_to(cr.get(), hx + std::cos(a) * 8 * u + nx, hy + std::sin(a) * 8 * u + ny);
            cairo_close_path(cr.get());
            source(cr.get(), hex(0xE8DCC4), 0.95);
            // The path is kept after the fill so that the thin dark stroke can outline the same
            // blade.
            cairo_fill_preserve(cr.get());
            source(cr.get(), hex(0x5A4030));
            cairo_set_line_width(cr.get(), 1);
            cairo_stroke(cr.get());
        }
        // The hub is painted after the sails and sits in the gap left by starting them 8 units
        // from the centre.
        cairo_arc(cr.get(), hx, hy, 3 * u, 0, 2 * M_PI);
        source(cr.get(), hex(0x3A2A20));
        cairo_fill(cr.get());
    }
    // a wooden fence along the path
    for (int i = 0; i < 9; ++i) {
        double t = i / 8.0;
        // Posts are evenly spaced in x, but y grows with the square of t, so the fence drops
        // faster as it comes near. Post height rises from 14 to 64 units over the same stretch.
        double fx = w * (0.62 + t * 0.38), fy = hz + 60 + t * t * (h - hz) * 0.5;
        double fh = (14 + 50 * t) * h / 900;
        source(cr.get(), hex(0x6A4A2A));
        cairo_rectangle(cr.get(), fx, fy - fh, fh * 0.14, fh);
        cairo_fill(cr.get());
        // The last of the nine posts has no neighbour to reach for, so it gets no rails.
        if (i < 8) {
            // These lines repeat the post formulas for the next step. Both sets must stay alike,
            // or the rails no longer end at the next post.
            double t2 = (i + 1) / 8.0;
            double gx = w * (0.62 + t2 * 0.38), gy = hz + 60 + t2 * t2 * (h - hz) * 0.5;
            double gh = (14 + 50 * t2) * h / 900;
            // The rails sit at 70% and 35% of the post height. Both are collected in one path and
            // stroked together, with a width that grows from 2 to nearly 6 pixels.
            for (double r : {0.3, 0.65}) {
                cairo_move_to(cr.get(), fx, fy - fh * (1 - r));
                cairo_line_to(cr.get(), gx, gy - gh * (1 - r));
            }
            cairo_set_line_width(cr.get(), 2 + 4 * t);
            source(cr.get(), hex(0x8A6A40));
            cairo_stroke(cr.get());
        }
    }
    auto spots = scatter(rng, 30, w, h, hz + 20, true, 0.1);
    for (auto& sp : spots) {
        double k = sp.scale * h / 1000;
        // The second chance is asked only when the first fails, so the shares are 30% trees, 35%
        // rocks and 35% bushes.
        if (rng.chance(0.3))
            paintTree(cr.get(), sp.x, sp.y, 260 * k, hex(0x2A5424), hex(0x9ACB58), rng);
        else if (rng.chance(0.5))
            paintRock(cr.get(), sp.x, sp.y, 34 * k, hex(0x6E6A60), hex(0xC8C4B4), rng);
        else
            paintBush(cr.get(), sp.x, sp.y, 50 * k, hex(0x3A6A28), hex(0xA8D068), rng);
    }
    for (int i = 0; i < 420; ++i) {
        double y = rng.range(hz + 25, h), x = rng.range(0, w);
        double k = (y - hz) / (h - hz);
        paintGrass(cr.get(), x, y, 16 * k + 2, hex(0x8CBC48), rng);
        if (rng.chance(0.3))
            paintFlowers(cr.get(), x, y, 14 * k + 2, 4, rng);
    }
    finish(s, w, h, seed, 0.35);
    return s;
}

// The chamber itself is computed pixel by pixel: colour and light are worked out separately and
// joined at the end. Stone spikes, crystals, torch and dust are then drawn over it with cairo.
// Most light positions are set by hand to fit the tunnel mouth in the middle.
Surface paintCave(int w, int h, uint32_t seed) {
    auto s = makeSurface(w, h);
    auto cr = makeCtx(s);
    Rng rng(seed);
    Noise n(seed);
    {
        // a vaulted chamber: a far tunnel mouth lets in cold light, the floor spreads towards
        // the viewer, and the walls close in at the sides and above
        Pixels px(s.get());
        // Floor line and mouth are tied together: the arch stands at 56% of the height, where the
        // back wall ends. A change to fl alone would leave the mouth hanging above the floor or
        // sunk into it.
        const double fl = h * 0.56;               // where the floor meets the back wall
        const double ox = w * 0.5, oy = h * 0.56; // foot of the tunnel mouth
        // The first is half the mouth's width, the second its full height.
        const double mw = w * 0.09, mh = h * 0.26;
        auto crag = [&](double x, double y) { return n.ridge(x * 0.012, y * 0.016, 5); };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double tex = n.fbm(x * 0.05, y * 0.05, 3);
                // Rock relief comes from comparing the ridge noise here with the values 2 pixels
                // to the right and 2 below. Equal values give a neutral 0.5, and the differences
                // push the pixel lighter or darker.
                double r0 = crag(x, y), rx = crag(x + 2, y), ry = crag(x, y + 2);
                double relief = clamp01(0.5 + (r0 - rx) * 9 + (r0 - ry) * 7); // lit from above left
                // Distances are measured from a point inside the mouth and scaled to the picture,
                // so the light falls off as a soft oval. At 45% of the width to the side it is
                // down to about 0.14.
                double lx = (x - ox) / (w * 0.45), ly = (y - (oy - mh * 0.4)) / (h * 0.5);
                double light = std::exp(-(lx * lx * 2.0 + ly * ly * 2.5));
                // The second noise coordinate is fixed, so the floor line wavers along x but has
                // one height per column.
                double edge = fl + n.fbm(x * 0.008, 3.3, 3) * h * 0.02;
                Rgb c;
                // the mouth: a rounded arch standing on the floor line
                double ax = (x - ox) / mw, ay = (oy - y) / mh;
                // The value is a distance that equals 1 on the arch's outline. Up to 60% of the
                // height only the sideways distance counts, giving straight sides; above that the
                // hypotenuse rounds the top, reaching 1 at the crown. Below the foot it is set to
                // 9, far enough out that the noise added next cannot bring it inside.
                double arch =
                    ay < 0 ? 9
                           : (ay < 0.6 ? std::fabs(ax) : std::hypot(ax, (ay - 0.6) / 0.4 * 1.0));
                arch += n.fbm(x * 0.03, y * 0.03, 3) * 0.12;
                // The mouth is included even below the wavering floor line, so the floor cannot
                // cut into the tunnel.
                if (y < edge || arch < 1) {
                    c = mix(hex(0x2A2230), hex(0x8A7882), relief * 0.8 + tex * 0.15 + r0 * 0.2);
                    if (arch < 1) { // tunnel: deep blue gloom, the light at its far end
                        // This is 0 at the rim and approaches 1 on the tunnel's axis.
                        double deep = clamp01(1 - arch);
                        c = mix(hex(0x3A4A64), hex(0x1A2436), deep * 0.6);
                        double fx = (x - ox) / (mw * 0.35),
                               fy = (y - (oy - mh * 0.25)) / (mh * 0.3);
                        c = mix(c, hex(0xE8F4FF), std::exp(-(fx * fx + fy * fy)) * 0.95);
                        // A fixed value replaces the oval falloff, so the final step does not
                        // darken the tunnel a second time.
                        light = 0.9;
                    } else {
                        // The rock next to the opening gets up to 2.4 times the light. One arch
                        // unit further out the factor has dropped to about 1.07.
                        light *= 1.0 + 1.4 * std::exp(-(arch - 1) * 3.0); // rim lit by the mouth
                    }
                } else { // floor in perspective, pebbles and cracks
                    // Here d runs from 0 at the wall to 1 at the bottom edge, and persp from 0.12
                    // to 1.
                    double d = (y - edge) / (h - edge), persp = 0.12 + d * 0.88;
                    // Dividing by persp shrinks the pattern with distance: a unit of u covers 40
                    // pixels at the bottom and under 5 at the wall. Using 1 / persp for v squeezes
                    // the rows together in the same way.
                    double u = (x - ox) / (persp * 40),
                           v = (1 / persp) * (h - edge) / (0.55 * 40 * 0.88);
                    double peb = n.fbm(u * 1.7, v * 1.7, 3);
                    double crack = n.ridge(u * 0.5, v * 0.5, 3);
                    c = mix(hex(0x3A3236), hex(0x988676),
                            clamp01(0.45 + peb * 0.6 - crack * crack * 0.3 + tex * 0.1));
                    c = mix(c, hex(0x4A5A6A), (1 - d) * 0.45); // far floor hazed
                    double pool = std::exp(-std::pow((x - ox) / (w * 0.3), 2) -
                                           std::pow((y - h * 0.8) / (h * 0.22), 2));
                    // The floor takes the stronger of two lights, the one from the mouth and a
                    // pool in the foreground, so the place where portraits stand does not sink
                    // into the dark.
                    light = std::max(light * 0.9, pool * 0.8);
                }
                // walls closing in at the sides and the roof
                double side = std::fabs(x - ox) / (w * 0.5);
                // Noise makes the edge of the side walls ragged. The last term lowers the value by
                // up to 0.15 at the bottom and raises it as much at the top, so the floor opens
                // towards the viewer while the walls lean in above.
                double wall =
                    smooth(0.6, 0.92,
                           side + n.fbm(x * 0.006, y * 0.006, 4) * 0.25 - (y - h * 0.5) / h * 0.3);
                // The bounds run downward, so the value grows as y nears the top of the picture.
                double roof = smooth(0.2, 0.02, y / double(h) + n.fbm(x * 0.008, 9.1, 3) * 0.08);
                // Taking the maximum lets walls and roof merge in the corners without adding up
                // beyond 1.
                double enclose = std::max(wall, roof);
                Rgb rock = mix(hex(0x1A1620), hex(0x6A5A66), relief * 0.9 + tex * 0.1);
                c = mix(c, rock, enclose);
                // Where the rock closes in completely, a quarter of the light remains.
                light = light * (1 - enclose * 0.75);
                // Light does not scale the colour directly but picks a point between a dark and a
                // bright version of it. With no light 10% of the bright one is left, so shadows
                // keep some detail, and from about 0.82 upward the result stays at full
                // brightness.
                c = mix(shade(c, 0.2), shade(c, 1.15), clamp01(light * 1.1 + 0.1));
                px.put(x, y, c);
            }
    }
    // stalactites and stalagmites
    for (int i = 0; i < 40; ++i) {
        // The last factor is 1.2 in the middle and 0.7 at the edges, so the longest stalactites
        // hang over the centre.
        double x = rng.range(0, w),
               len = rng.range(0.05, 0.22) * h * (1.2 - std::fabs(x / w - 0.5));
        // The root may start above the picture, and the width is tied to the length so long ones
        // are not needles.
        double top = rng.range(-0.02, 0.08) * h, bw = len * rng.range(0.12, 0.22);
        cairo_move_to(cr.get(), x - bw, top);
        cairo_curve_to(cr.get(), x - bw * 0.5, top + len * 0.5, x - bw * 0.1, top + len * 0.9, x,
                       top + len);
        cairo_curve_to(cr.get(), x + bw * 0.1, top + len * 0.9, x + bw * 0.5, top + len * 0.5,
                       x + bw, top);
        cairo_close_path(cr.get());
        auto p = linear(x - bw, 0, x + bw, 0);
        stop(p, 0, hex(0x6A5E6A));
        stop(p, 1, hex(0x1C1620));
        cairo_set_source(cr.get(), p.get());
        cairo_fill(cr.get());
    }
    // The smallest scale is 0.3, since even the far end of the cave floor is close compared with
    // an open horizon.
    auto spots = scatter(rng, 26, w, h, h * 0.55, true, 0.3);
    for (auto& sp : spots) {
        double k = sp.scale * h / 800;
        if (rng.chance(0.45)) {
            // About 45% of the spots become stalagmites. The base is half as wide as the spike is
            // long, since bw counts to one side.
            double len = rng.range(60, 150) * k, bw = len * 0.25;
            cairo_move_to(cr.get(), sp.x - bw, sp.y);
            cairo_curve_to(cr.get(), sp.x - bw * 0.4, sp.y - len * 0.5, sp.x, sp.y - len, sp.x,
                           sp.y - len);
            cairo_curve_to(cr.get(), sp.x, sp.y - len, sp.x + bw * 0.4, sp.y - len * 0.5, sp.x + bw,
                           sp.y);
            cairo_close_path(cr.get());
            auto p = linear(sp.x - bw, 0, sp.x + bw, 0);
            stop(p, 0, hex(0x7A6A70));
            stop(p, 1, hex(0x241C24));
            cairo_set_source(cr.get(), p.get());
            cairo_fill(cr.get());
        } else {
            paintRock(cr.get(), sp.x, sp.y, 50 * k, hex(0x2A2228), hex(0x7A6A6A), rng);
        }
    }
    // glowing crystal clusters at the sides
    auto crystal = [&](double cx, double cy, double size, Rgb c) {
        // The glow is painted before the five shards so it shines from behind them. The cluster
        // takes random numbers from the scene's rng, so the order of the crystal calls affects
        // their shapes.
        paintGlow(cr.get(), cx, cy - size * 0.5, size * 3, c, 0.45);
        for (int i = 0; i < 5; ++i) {
            // Shards fan out by up to 0.7 radians, about 40 degrees, to either side of straight
            // up.
            double a = -M_PI / 2 + rng.range(-0.7, 0.7), len = size * rng.range(0.6, 1.3);
            double bw = size * 0.14;
            double tx = cx + std::cos(a) * len, ty = cy + std::sin(a) * len;
            // This is half the shard's width as a vector across it. The sides narrow to 80% before
            // the point, which extends two more half widths past the shaft.
            double nx = -std::sin(a) * bw, ny = std::cos(a) * bw;
            cairo_move_to(cr.get(), cx + nx, cy + ny);
            cairo_line_to(cr.get(), tx + nx * 0.8, ty + ny * 0.8);
            cairo_line_to(cr.get(), cx + std::cos(a) * (len + bw * 2),
                          cy + std::sin(a) * (len + bw * 2));
            cairo_line_to(cr.get(), tx - nx * 0.8, ty - ny * 0.8);
            cairo_line_to(cr.get(), cx - nx, cy - ny);
            cairo_close_path(cr.get());
            // The gradient runs across the shard, from light through the pure colour to dark, and
            // so turns with the shard's angle.
            auto p = linear(cx + nx, cy + ny, cx - nx, cy - ny);
            stop(p, 0, shade(c, 1.6));
            stop(p, 0.5, c);
            stop(p, 1, shade(c, 0.5));
            cairo_set_source(cr.get(), p.get());
            cairo_fill_preserve(cr.get());
            source(cr.get(), shade(c, 1.8), 0.7);
            cairo_set_line_width(cr.get(), 1.2);
            cairo_stroke(cr.get());
        }
    };
    // The clusters stand between 5% and 26% of the width from the nearer side, and the nearest
    // ones are the largest.
    crystal(w * 0.1, h * 0.8, h * 0.09, hex(0x50D8F0));
    crystal(w * 0.88, h * 0.74, h * 0.08, hex(0xB070F0));
    crystal(w * 0.22, h * 0.63, h * 0.05, hex(0x70E8C0));
    crystal(w * 0.74, h * 0.6, h * 0.04, hex(0x50D8F0));
    crystal(w * 0.95, h * 0.95, h * 0.1, hex(0x50D8F0));
    // torch on the left wall
    paintGlow(cr.get(), w * 0.3, h * 0.42, h * 0.3, hex(0xFF9A40), 0.4);
    source(cr.get(), hex(0x3A2414));
    cairo_rectangle(cr.get(), w * 0.296, h * 0.42, w * 0.008, h * 0.06);
    cairo_fill(cr.get());
    source(cr.get(), hex(0x2A2A2A));
    cairo_rectangle(cr.get(), w * 0.29, h * 0.47, w * 0.02, h * 0.008);
    cairo_fill(cr.get());
    cairo_save(cr.get());
    // The glow is drawn round in a space squashed to 30% of its height, so it lies on the floor as
    // a flat oval under the torch. Without the restore, the flame would be squashed and moved as
    // well.
    cairo_translate(cr.get(), w * 0.3, h * 0.66);
    cairo_scale(cr.get(), 1.0, 0.3);
    paintGlow(cr.get(), 0, 0, w * 0.16, hex(0xFF9A40), 0.25);
    cairo_restore(cr.get());
    // The flame comes after shaft and bracket, over the wide glow that was laid behind them.
    paintGlow(cr.get(), w * 0.3, h * 0.41, h * 0.025, hex(0xFFE080), 1.0);
    // drifting dust in the light
    for (int i = 0; i < 70; ++i)
        paintGlow(cr.get(), rng.range(0.38, 0.62) * w, rng.range(0.15, 0.6) * h, rng.range(1, 2.5),
                  hex(0xCDE4F4), rng.range(0.2, 0.6));
    finish(s, w, h, seed, 0.7);
    return s;
}

// Evening light is set by a warm sky and a sun close above the far shore. The layers follow from
// mountains over water to the near bank, and the bank is painted directly into the pixels because
// its edge and sand depend on noise.
Surface paintLake(int w, int h, uint32_t seed) {
    auto s = makeSurface(w, h);
    auto cr = makeCtx(s);
    Rng rng(seed);
    double hz = h * 0.4;
    paintSky(cr.get(), w, hz, {hex(0x4A70B8), hex(0xF0B890), hex(0xFFE2B0)});
    paintGlow(cr.get(), w * 0.45, hz * 0.9, h * 0.4, hex(0xFFE8B0), 0.8);
    // A small, full strength core is set into the wide halo at the same point, which makes the
    // sun's disc.
    paintGlow(cr.get(), w * 0.45, hz * 0.9, h * 0.05, hex(0xFFFFF0), 1.0);
    paintClouds(s.get(), seed + 1, 0, hz * 0.8, hex(0xFFD8C0), hex(0x8A7CA8), 0.45, w * 0.3);
    paintRange(s.get(), {hz, h * 0.24, 0.0025, 0.8, hex(0x9A88A8), hex(0x4E4A70), hex(0xE0B8B0),
                         0.35, 0.6, -1, seed + 2});
    paintRange(s.get(), {hz, h * 0.1, 0.005, 0.2, hex(0x3E5A4A), hex(0x24382E), hex(0xC0A8A0), 0.25,
                         0, -1, seed + 5});
    for (int i = 0; i < w / 7; ++i)
        paintPine(cr.get(), rng.range(0, w), hz + 2, rng.range(20, 46) * h / 1000, hex(0x1E3028),
                  hex(0x4A6050), rng);
    // Water is laid after the far shore and covers whatever reaches below hz + 2. The fog that
    // follows softens that line.
    paintWater(s.get(), hz + 2, h * 0.68, hex(0x3A6A90), 0.3, seed + 6);
    paintFog(cr.get(), w, hz + 4, 14, hex(0xFFE0C8), 0.5);
    // near shore: grass bank across the bottom, shaped like a cove
    {
        Pixels px(s.get());
        Noise n(seed + 7);
        for (int y = static_cast<int>(h * 0.6); y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The shoreline lies around 66% of the height, wavers with noise and climbs
                // towards the sides with the square of the distance from the middle. Halfway to
                // the edge that is 2.5% of the height, at the edge 10%, which forms the cove.
                double edge = h * 0.66 + n.fbm(x * 0.004, 1, 4) * h * 0.05 +
                              std::pow(std::fabs(x / double(w) - 0.5) * 2, 2) * -h * 0.1;
                // The cover rises from 0 to 1 over three pixels, so the bank blends softly into
                // the water. Pixels above the edge are left as they are.
                double t = clamp01((y - edge) / 3);
                if (t <= 0)
                    continue;
                // Noise is read at a finer step in y than in x, so the patches of grass lie flat
                // and wide.
                double v = n.fbm(x * 0.006, y * 0.015, 5) * 0.5 + 0.5;
                double fine = n.at(x * 0.4, y * 0.8) * 0.5 + 0.5;
                Rgb c = mix(hex(0x3E6A2C), hex(0x9AB856), smooth(0.25, 0.75, v));
                c = shade(c, 0.88 + fine * 0.2);
                // Sand is strongest at the water's edge and fades out within 22 pixels of the
                // bank.
                double sand = smooth(edge + 22, edge, y);
                c = mix(c, hex(0xC8B088), sand * 0.8);
                px.blend(x, y, c, t);
            }
    }
    auto spots = scatter(rng, 30, w, h, h * 0.66, true, 0.5);
    for (auto& sp : spots) {
        double k = sp.scale * h / 1000;
        // Trees grow in the outer fifths. In between, half of the spots get a rock and the rest
        // stay empty.
        if (sp.x < w * 0.2 || sp.x > w * 0.8)
            paintTree(cr.get(), sp.x, sp.y, 300 * k, hex(0x28402A), hex(0xA8B05A), rng);
        else if (rng.chance(0.5))
            paintRock(cr.get(), sp.x, sp.y, 40 * k, hex(0x5A5250), hex(0xC8B4A0), rng);
    }
    for (int i = 0; i < 220; ++i) {
        double x = rng.range(0, w), y = rng.range(h * 0.68, h);
        paintGrass(cr.get(), x, y, 16 * (y / h), hex(0x7AA848), rng);
    }
    // reeds along the water
    for (int i = 0; i < 60; ++i) {
        // The coin picks the left or the right 30% of the width, so no reeds grow across the
        // middle of the shore.
        double x = rng.chance(0.5) ? rng.range(0, 0.3) * w : rng.range(0.7, 1) * w;
        double y = h * 0.66 + rng.range(-10, 20);
        cairo_move_to(cr.get(), x, y);
        cairo_line_to(cr.get(), x + rng.range(-4, 4), y - rng.range(30, 70) * h / 1000);
        source(cr.get(), hex(0x4A5A30));
        cairo_set_line_width(cr.get(), 2);
        cairo_stroke(cr.get());
    }
    finish(s, w, h, seed, 0.45);
    return s;
}

// The depth comes from four steps: castle, cobbles, two rows of small houses, and large corner
// houses cut off by the picture's edge. The square between them stays free for the portraits.
Surface paintTown(int w, int h, uint32_t seed) {
    auto s = makeSurface(w, h);
    auto cr = makeCtx(s);
    Rng rng(seed);
    double hz = h * 0.38;
    paintSky(cr.get(), w, hz, {hex(0x5A86C8), hex(0xB0CCE4), hex(0xF2E6D0)});
    paintClouds(s.get(), seed + 1, 0, hz * 0.9, hex(0xFFFFFF), hex(0xA8B0C8), 0.4, w * 0.3);
    paintRange(s.get(), {hz + 20, h * 0.1, 0.003, 0, hex(0x7E9E6A), hex(0x56785A), hex(0xC4D4D0),
                         0.45, 0, 1, seed + 2});
    // castle on the far hill
    paintTower(cr.get(), w * 0.5, hz + 5, w * 0.03, h * 0.14, hex(0xB8B0A0), hex(0x4A5A90), false);
    paintTower(cr.get(), w * 0.44, hz + 10, w * 0.022, h * 0.09, hex(0xB0A898), hex(0x4A5A90),
               false);
    paintTower(cr.get(), w * 0.56, hz + 10, w * 0.022, h * 0.09, hex(0xB0A898), hex(0x4A5A90),
               false);
    // The wall is painted after the three towers and joins them, hiding the lower part of the
    // middle one.
    cairo_rectangle(cr.get(), w * 0.44, hz - h * 0.04, w * 0.12, h * 0.05);
    source(cr.get(), hex(0xA09888));
    cairo_fill(cr.get());
    paintFog(cr.get(), w, hz + 22, 20, hex(0xE8E4DA), 0.5);
    // cobbled square
    {
        Pixels px(s.get());
        Noise n(seed + 3);
        for (int y = static_cast<int>(hz + 20); y < h; ++y) {
            // Perspective is worked out once per row, since it depends on y alone.
            double d = (y - hz) / (h - hz), persp = 0.1 + d * 0.9;
            for (int x = 0; x < w; ++x) {
                const double S = 34.0; // cobble width at the bottom edge, in pixels
                // Screen points are turned into cobble coordinates in which each stone is one
                // unit. Near the top a stone is about 3 pixels wide, at the bottom 34. Since v
                // uses 1 / persp, the rows get lower with distance too.
                double u = (x - w / 2.0) / (persp * S),
                       v = (1 / persp) * (h - hz) / (0.55 * S * 0.92);
                double row = std::floor(v), cv = v - row;
                // Odd rows are moved by half a stone, so the joints do not line up from row to
                // row.
                double shift = static_cast<int>(row) % 2 ? 0.5 : 0.0;
                double cu2 = u + shift - std::floor(u + shift);
                // This is the distance to the nearest joint, 0 on it and up to 0.5 between two.
                // The factor 0.8 makes the joints between rows slightly thicker.
                double edgeD = std::min(std::min(cu2, 1 - cu2), std::min(cv, 1 - cv) * 0.8);
                double mortar = smooth(0.0, 0.1, edgeD);
                // Rounding down gives the same input for the whole stone, so a cobble has one
                // tone. The uneven factors move neighbours to different places in the noise.
                double tone = n.at(std::floor(u + shift) * 3.1, row * 2.7);
                Rgb stone = mix(hex(0x8A8478), hex(0xB8AE9C), tone * 0.5 + 0.5);
                Rgb c = mix(hex(0x5A5248), stone, mortar);
                c = shade(c, 0.92 + n.at(x * 0.2, y * 0.2) * 0.08);
                // Over the first 30% of the depth the stones fade in from a plain grey, which
                // hides the pattern where it is too fine to be seen clearly.
                c = mix(hex(0xA8A498), c, smooth(0, 0.3, d));
                px.put(x, y, c);
            }
        }
    }
    // two rows of houses framing the square
    Rgb walls[] = {hex(0xE8DCC0), hex(0xD8C8A0), hex(0xF0E8D8), hex(0xC8B090)};
    // Both lists hold four colours, which the index range 0 to 3 and the bunting's i % 4 rely on.
    // A shorter list would be read past its end.
    Rgb roofs[] = {hex(0xA8442C), hex(0x6A4A8A), hex(0x3A6A9A), hex(0x8A5A2A)};
    for (int row = 0; row < 2; ++row) {
        // The far row comes first and is smaller, so the near one overlaps it.
        double y = row == 0 ? hz + h * 0.08 : hz + h * 0.16;
        double k = row == 0 ? 0.6 : 0.85;
        for (double x = -w * 0.02; x < w; x += w * 0.1 * k) {
            // The near row leaves a gap from 33% to 60% of the width, which keeps the view towards
            // the castle open.
            if (x > w * 0.33 && x < w * 0.6 && row == 1)
                continue;
            double hw = w * 0.07 * k, hh = h * 0.1 * k;
            paintHouse(cr.get(), x, y, hw, hh * rng.range(0.9, 1.3), walls[rng.irange(0, 3)],
                       roofs[rng.irange(0, 3)], false, rng);
        }
    }
    // big corner houses near the viewer
    paintHouse(cr.get(), -w * 0.05, h * 0.8, w * 0.2, h * 0.26, walls[0], roofs[0], false, rng);
    // The corner houses take fixed colours from the lists, so the two largest walls and roofs are
    // the same for any seed.
    paintHouse(cr.get(), w * 0.82, h * 0.86, w * 0.16, h * 0.28, walls[2], roofs[2], false, rng);
    // well at the side of the square
    double wx = w * 0.72, wy = h * 0.62, wr = w * 0.035;
    paintShadow(cr.get(), wx + 6, wy + 4, wr * 1.3, wr * 0.4, 0.5);
    cairo_save(cr.get());
    cairo_translate(cr.get(), wx, wy);
    // The circle is added to the path while the y axis is squashed, and the scale is undone before
    // the fill. The path keeps its flattened shape, giving the round rim seen at an angle.
    cairo_scale(cr.get(), 1, 0.4);
    cairo_arc(cr.get(), 0, 0, wr, 0, M_PI * 2);
    cairo_restore(cr.get());
    source(cr.get(), hex(0x8A8478));
    cairo_fill(cr.get());
    cairo_rectangle(cr.get(), wx - wr, wy - wr * 0.9, wr * 2, wr * 0.9);
    auto wp = linear(wx - wr, 0, wx + wr, 0);
    stop(wp, 0, hex(0xC0B8A8));
    stop(wp, 1, hex(0x5A5248));
    cairo_set_source(cr.get(), wp.get());
    cairo_fill(cr.get());
    source(cr.get(), hex(0x4A3220));
    // Two posts go into one path and are filled together. The roof painted afterwards covers their
    // upper ends.
    cairo_rectangle(cr.get(), wx - wr * 0.9, wy - wr * 2.4, wr * 0.12, wr * 1.6);
    cairo_rectangle(cr.get(), wx + wr * 0.78, wy - wr * 2.4, wr * 0.12, wr * 1.6);
    cairo_fill(cr.get());
    cairo_move_to(cr.get(), wx - wr * 1.2, wy - wr * 2.2);
    cairo_line_to(cr.get(), wx, wy - wr * 3);
    cairo_line_to(cr.get(), wx + wr * 1.2, wy - wr * 2.2);
    cairo_close_path(cr.get());
    source(cr.get(), roofs[0]);
    cairo_fill(cr.get());
    // lamp posts and barrels
    for (int i = 0; i < 4; ++i) {
        // The first two lamps stand at 12% and 22% of the width, the others at 78% and 90%. The
        // height alternates between 64% and 74%, so each pair recedes a little.
        double lx = i < 2 ? w * (0.12 + i * 0.1) : w * (0.78 + (i - 2) * 0.12);
        double ly = h * (0.64 + i % 2 * 0.1);
        source(cr.get(), hex(0x2A2420));
        cairo_rectangle(cr.get(), lx - 3, ly - h * 0.16, 6, h * 0.16);
        cairo_fill(cr.get());
        cairo_rectangle(cr.get(), lx - 9, ly - h * 0.18, 18, h * 0.025);
        source(cr.get(), hex(0xF0D890));
        cairo_fill(cr.get());
    }
    for (int i = 0; i < 5; ++i) {
        // The barrels keep to the left quarter near the bottom. They are not sorted by depth, so a
        // later one may cover an earlier one that stands lower.
        double bx = w * rng.range(0.05, 0.25), by = h * rng.range(0.82, 0.98);
        paintShadow(cr.get(), bx + 5, by, 22, 7, 0.5);
        auto bp = linear(bx - 16, 0, bx + 16, 0);
        stop(bp, 0, hex(0xA87A48));
        stop(bp, 1, hex(0x5A3A1E));
        cairo_rectangle(cr.get(), bx - 16, by - 40, 32, 40);
        cairo_set_source(cr.get(), bp.get());
        cairo_fill(cr.get());
        source(cr.get(), hex(0x3A3A3A));
        cairo_rectangle(cr.get(), bx - 16, by - 33, 32, 3);
        cairo_rectangle(cr.get(), bx - 16, by - 10, 32, 3);
        cairo_fill(cr.get());
    }
    // bunting across the square
    for (int line = 0; line < 2; ++line) {
        double y0 = h * (0.42 + line * 0.06);
        for (int i = 0; i < 30; ++i) {
            // The sine is 0 at the left end and 1 in the middle, so the line sags by 5% of the
            // height there. A flag is w / 30 wide, the same as the step between flags, so they
            // touch.
            double t = i / 30.0, x = w * t, y = y0 + std::sin(t * M_PI) * h * 0.05;
            cairo_move_to(cr.get(), x, y);
            cairo_line_to(cr.get(), x + w / 60.0, y + h * 0.025);
            cairo_line_to(cr.get(), x + w / 30.0, y);
            source(cr.get(), roofs[i % 4], 0.9);
            cairo_fill(cr.get());
        }
    }
    finish(s, w, h, seed, 0.4);
    return s;
}

// Distance is shown by haze and by size: pyramids on the horizon, two bands of dunes, then the
// rippled ground. The plants and rocks start at the ground's upper edge, not at the horizon.
Surface paintDesert(int w, int h, uint32_t seed) {
    auto s = makeSurface(w, h);
    auto cr = makeCtx(s);
    Rng rng(seed);
    double hz = h * 0.46;
    paintSky(cr.get(), w, hz, {hex(0x3A78C0), hex(0x9CC4DE), hex(0xF8E8C0)});
    paintGlow(cr.get(), w * 0.78, hz * 0.3, h * 0.45, hex(0xFFF0C0), 0.9);
    paintGlow(cr.get(), w * 0.78, hz * 0.3, h * 0.05, hex(0xFFFFFF), 1.0);
    // pyramids on the horizon
    for (int i = 0; i < 3; ++i) {
        // Moving right, the pyramids shrink from 12% to 9% to 6% of the height, as if standing
        // further away. Their feet reach slightly below the horizon, where the dunes painted next
        // take over.
        double px = w * (0.15 + i * 0.09), ph = h * (0.12 - i * 0.03), base = hz + 4;
        cairo_move_to(cr.get(), px - ph * 1.2, base);
        cairo_line_to(cr.get(), px, base - ph);
        cairo_line_to(cr.get(), px + ph * 1.2, base);
        cairo_close_path(cr.get());
        source(cr.get(), hex(0xD8B890));
        cairo_fill(cr.get());
        // A darker triangle is laid over the right part. Its lower left corner at 0.3 of the
        // height forms the edge between the lit and the shaded face.
        cairo_move_to(cr.get(), px, base - ph);
        cairo_line_to(cr.get(), px + ph * 1.2, base);
        cairo_line_to(cr.get(), px + ph * 0.3, base);
        cairo_close_path(cr.get());
        source(cr.get(), hex(0xB89070));
        cairo_fill(cr.get());
    }
    paintRange(s.get(), {hz + 10, h * 0.06, 0.002, 0, hex(0xF0D098), hex(0xC89860), hex(0xF4DCB8),
                         0.4, 0, -1, seed + 2});
    paintRange(s.get(), {hz + h * 0.12, h * 0.1, 0.0015, 0.1, hex(0xF2C888), hex(0xB07A44),
                         hex(0xF4D8B0), 0.15, 0, -1, seed + 4});
    paintGround(s.get(),
                {hz + h * 0.14, hex(0xE8C080), hex(0xF4D49A), hex(0xF0D0A0), 300, seed + 3});
    // wind ripples
    for (int i = 0; i < 90; ++i) {
        // The factor k grows from the horizon to the bottom and scales length, bend and thickness
        // alike, so near ripples are up to 130 pixels long and 3 wide.
        double y = rng.range(hz + h * 0.16, h), x = rng.range(0, w), k = (y - hz) / (h - hz);
        cairo_move_to(cr.get(), x, y);
        cairo_curve_to(cr.get(), x + 40 * k, y - 4 * k, x + 80 * k, y + 3 * k, x + 130 * k, y);
        source(cr.get(), hex(0xB88A58), 0.35);
        cairo_set_line_width(cr.get(), 1 + 2 * k);
        cairo_stroke(cr.get());
    }
    // Proportions derive from the height hh, with the trunk at 18% of it, so a cactus can be drawn
    // at any depth with one number.
    auto cactus = [&](double x, double y, double hh) {
        paintShadow(cr.get(), x + hh * 0.3, y, hh * 0.4, hh * 0.06, 0.4);
        cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_ROUND);
        auto arm = [&](double x0, double y0, double x1, double y1, double ww) {
            cairo_move_to(cr.get(), x0, y0);
            cairo_line_to(cr.get(), x1, y1);
            source(cr.get(), hex(0x2E5A30));
            // The dark stroke is 3 pixels wider than the green one on the same path, which leaves
            // an outline of 1.5 pixels.
            cairo_set_line_width(cr.get(), ww + 3);
            cairo_stroke_preserve(cr.get());
            source(cr.get(), hex(0x5A9A50));
            cairo_set_line_width(cr.get(), ww);
            cairo_stroke(cr.get());
        };
        double ww = hh * 0.18;
        arm(x, y, x, y - hh, ww);
        // A branch is made of two strokes: this upright, and a crosspiece at the height of its
        // lower end. The crosspiece is drawn last, over the outlines of both parts it joins.
        arm(x - ww * 1.6, y - hh * 0.45, x - ww * 1.6, y - hh * 0.75, ww * 0.7);
        arm(x, y - hh * 0.45, x - ww * 1.6, y - hh * 0.45, ww * 0.7);
        arm(x + ww * 1.5, y - hh * 0.6, x + ww * 1.5, y - hh * 0.85, ww * 0.7);
        arm(x, y - hh * 0.6, x + ww * 1.5, y - hh * 0.6, ww * 0.7);
    };
    auto spots = scatter(rng, 16, w, h, hz + h * 0.14, true, 0.3);
    for (auto& sp : spots) {
        double k = sp.scale * h / 1000;
        if (rng.chance(0.5))
            cactus(sp.x, sp.y, 150 * k);
        else
            paintRock(cr.get(), sp.x, sp.y, 50 * k, hex(0x8A5A3A), hex(0xE0B080), rng);
    }
    // bleached bones near the front
    source(cr.get(), hex(0xF4EEE0));
    // Colour, width and cap are set once, since strokes leave them unchanged for the five ribs of
    // the loop.
    cairo_set_line_width(cr.get(), 5);
    cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 5; ++i) {
        double bx = w * 0.86 + i * 12, by = h * 0.9;
        cairo_move_to(cr.get(), bx, by);
        cairo_curve_to(cr.get(), bx - 8, by - 30, bx + 4, by - 44, bx + 20, by - 50);
        cairo_stroke(cr.get());
    }
    // heat shimmer near the horizon
    paintFog(cr.get(), w, hz + h * 0.02, h * 0.04, hex(0xFFF4E0), 0.45);
    finish(s, w, h, seed, 0.35);
    return s;
}

// Cold colours and three layers of fog, drifts and falling flakes carry the weather. The pines
// keep to the sides, and the flakes are painted over everything else.
Surface paintSnow(int w, int h, uint32_t seed) {
    auto s = makeSurface(w, h);
    auto cr = makeCtx(s);
    Rng rng(seed);
    double hz = h * 0.44;
    paintSky(cr.get(), w, hz, {hex(0x6C86A8), hex(0xA8BCD4), hex(0xE0E8F0)});
    paintClouds(s.get(), seed + 1, 0, hz * 0.6, hex(0xF0F4FA), hex(0x8E9CB4), 0.55, w * 0.35);
    paintRange(s.get(), {hz, h * 0.3, 0.002, 0.9, hex(0xC8D4E4), hex(0x6A7CA0), hex(0xD0DCE8), 0.25,
                         1.0, 1, seed + 2});
    paintRange(s.get(), {hz + 20, h * 0.1, 0.004, 0.3, hex(0xE8EEF6), hex(0x9AAAC8), hex(0xD8E2EE),
                         0.2, 0.0, 1, seed + 5});
    for (int i = 0; i < w / 8; ++i)
        paintPine(cr.get(), rng.range(0, w), hz + 22 + rng.range(0, 8),
                  rng.range(30, 60) * h / 1000, hex(0x2E4448), hex(0x5A7474), rng, 0.8);
    // The fog lies over the feet of the far pines, which stand between hz + 22 and hz + 30, before
    // the snow field starts at hz + 30.
    paintFog(cr.get(), w, hz + 28, 24, hex(0xE8EEF6), 0.7);
    paintGround(s.get(), {hz + 30, hex(0xDCE6F2), hex(0xF6FAFF), hex(0xDDE6F0), 220, seed + 3});
    // blue shadows of drifts
    {
        Pixels px(s.get());
        Noise n(seed + 9);
        for (int y = static_cast<int>(hz + 34); y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double d = (y - hz) / (h - hz);
                // Dividing by 0.2 + d stretches the pattern towards the viewer: a drift at the
                // bottom edge is about six times as large as one at the horizon.
                double v = n.fbm(x * 0.004 / (0.2 + d), y * 0.01 / (0.2 + d), 4);
                // Below 0.1 the blend strength would be 0, so those pixels are left out. Elsewhere
                // the blue reaches at most 45%.
                if (v < 0.1)
                    continue;
                px.blend(x, y, hex(0x9AAED0), smooth(0.1, 0.35, v) * 0.45);
            }
    }
    auto spots = scatter(rng, 40, w, h, hz + 30, true, 0.2);
    for (auto& sp : spots) {
        double k = sp.scale * h / 1000;
        // Pines fill the outer 28% on both sides, and only low rocks are placed between them.
        if (sp.x < w * 0.28 || sp.x > w * 0.72)
            paintPine(cr.get(), sp.x, sp.y, 430 * k * rng.range(0.8, 1.2), hex(0x1E3034),
                      hex(0x46686A), rng, 0.95);
        else
            paintRock(cr.get(), sp.x, sp.y, 40 * k, hex(0x5A6478), hex(0xDCE6F2), rng);
    }
    // falling snow, small far flakes and big near ones
    for (int i = 0; i < 900; ++i) {
        // About 85% of the flakes are small and the rest large, which reads as depth without
        // sorting them.
        double r = rng.uni() < 0.85 ? rng.range(0.8, 2) : rng.range(2.5, 4.5);
        paintGlow(cr.get(), rng.range(0, w), rng.range(0, h), r * 1.6, hex(0xFFFFFF),
                  rng.range(0.5, 0.95));
    }
    finish(s, w, h, seed, 0.4);
    return s;
}

// Sunset light with a glow behind the hills, stars in the upper sky, and ruins at three distances:
// a dark arcade, broken walls, and a large arch with a fallen drum in front.
Surface paintRuins(int w, int h, uint32_t seed) {
    auto s = makeSurface(w, h);
    auto cr = makeCtx(s);
    Rng rng(seed);
    double hz = h * 0.45;
    paintSky(cr.get(), w, hz, {hex(0x2A2450), hex(0xA05A78), hex(0xF2A060)});
    paintGlow(cr.get(), w * 0.35, hz, h * 0.5, hex(0xFFB070), 0.6);
    paintGlow(cr.get(), w * 0.35, hz - 10, h * 0.06, hex(0xFFE4B0), 1.0);
    // Stars go in before the clouds, which can then cover them, and are limited to the upper half
    // of the sky, away from the glow.
    paintStars(s.get(), seed + 8, hz * 0.5, 160);
    paintClouds(s.get(), seed + 1, hz * 0.2, hz * 0.9, hex(0xF8A080), hex(0x5A3A6A), 0.4, w * 0.3);
    paintRange(s.get(), {hz + 5, h * 0.15, 0.003, 0.5, hex(0x6A4A6A), hex(0x3A2A48), hex(0xC07A78),
                         0.5, 0, -1, seed + 2});
    // far broken arcade, silhouetted
    for (int i = 0; i < 7; ++i) {
        // Columns stand 6% of the width apart. Their tops are staggered by 0, 8 or 16 pixels, and
        // the height is reduced by the same amount, so the feet stay level at hz + 6.
        double ax = w * (0.55 + i * 0.06), top = hz - h * 0.12;
        if (i == 4)
            continue;
        cairo_rectangle(cr.get(), ax, top + (i % 3) * 8, w * 0.018, hz - top - (i % 3) * 8 + 6);
        source(cr.get(), hex(0x4A3248));
        cairo_fill(cr.get());
        if (i < 3) {
            // The centre at 0.039 of the width lies midway between this column's right side at
            // 0.018 and the next column at 0.06. From pi to two pi is the upper half of the
            // circle. The colour is still the one set for the column.
            cairo_arc(cr.get(), ax + w * 0.039, top + 4, w * 0.03, M_PI, 2 * M_PI);
            cairo_set_line_width(cr.get(), 10 * w / 1600.0);
            cairo_stroke(cr.get());
        }
    }
    paintFog(cr.get(), w, hz + 6, 20, hex(0xE8A088), 0.5);
    paintGround(s.get(), {hz + 8, hex(0x4A5A34), hex(0x7A7A48), hex(0x8A7060), 200, seed + 3});
    // flagstones of an old court in the middle
    {
        Pixels px(s.get());
        Noise n(seed + 4);
        for (int y = static_cast<int>(hz + 40); y < h; ++y) {
            double d = (y - hz) / (h - hz), persp = 0.1 + d * 0.9;
            for (int x = 0; x < w; ++x) {
                const double S = 70.0;
                // The paving uses the same projection as a tiled floor in perspective, with stones
                // of 70 pixels at the bottom edge and 7 near the horizon.
                double u = (x - w / 2.0) / (persp * S),
                       v = (1 / persp) * (h - hz) / (0.55 * S * 0.9);
                double row = std::floor(v), shift = static_cast<int>(row) % 2 ? 0.5 : 0.0;
                double fu = u + shift - std::floor(u + shift), fv = v - row;
                double e = std::min(std::min(fu, 1 - fu), std::min(fv, 1 - fv) * 0.8);
                // This decides where paving is left. With the noise at its middle value the sum is
                // 0.55 in the centre and 0.3 at the sides, so the court breaks up outward and the
                // ground painted before shows through.
                double cover = smooth(0.3, 0.6,
                                      n.fbm(x * 0.003, y * 0.006, 4) * 0.5 + 0.5 +
                                          (1 - std::fabs(x / double(w) - 0.5) * 2) * 0.25 - 0.2);
                if (cover <= 0)
                    continue;
                // The tone is read per stone, not per pixel, so each slab has an even base colour.
                // Wear and moss are then added with noise that runs on across the joints.
                double tone = n.at(std::floor(u + shift) * 2.3, row * 1.7) * 0.5 + 0.5;
                Rgb stone = mix(hex(0x7A7068), hex(0xB0A490), tone);
                stone = shade(stone, 0.9 + n.fbm(x * 0.05, y * 0.05, 2) * 0.15);
                double moss = smooth(0.1, 0.5, n.fbm(x * 0.01, y * 0.02, 3));
                stone = mix(stone, hex(0x6A7A40), moss * 0.5);
                Rgb c = mix(hex(0x4A5A2A), stone, smooth(0, 0.05, e)); // grass in the joints
                // Far stones are tinted by up to 40% towards the dusk colour, and even full paving
                // lets a tenth of the ground through.
                px.blend(x, y, mix(c, hex(0x9A7A70), (1 - d) * 0.4), cover * 0.9);
            }
        }
    }
    // stretches of a broken outer wall in the middle distance
    for (int i = 0; i < 5; ++i) {
        // Position and height are drawn before the gateway is skipped, so the random numbers for
        // the later stretches do not depend on that test alone standing first or last.
        double wx = w * (0.05 + i * 0.2 + rng.range(-0.03, 0.03)),
               wy = hz + h * rng.range(0.05, 0.09);
        if (i == 2)
            continue; // the gateway: open
        double ww = w * rng.range(0.08, 0.13), wh = h * rng.range(0.05, 0.09);
        cairo_new_path(cr.get());
        cairo_move_to(cr.get(), wx, wy);
        int steps = 7;
        // Eight points along the top, each at 40% to 100% of the wall's height, make the broken
        // outline.
        for (int k = 0; k <= steps; ++k)
            cairo_line_to(cr.get(), wx + ww * k / steps, wy - wh * rng.range(0.4, 1.0));
        cairo_line_to(cr.get(), wx + ww, wy);
        cairo_close_path(cr.get());
        auto wp = linear(wx, wy - wh, wx, wy);
        stop(wp, 0, hex(0xA09080));
        stop(wp, 1, hex(0x6A5A58));
        cairo_set_source(cr.get(), wp.get());
        cairo_fill_preserve(cr.get());
        source(cr.get(), hex(0x3A3030), 0.7);
        cairo_set_line_width(cr.get(), 1.5);
        cairo_stroke(cr.get());
        source(cr.get(), hex(0x5A4A48), 0.6); // block courses
        for (int k = 1; k < 4; ++k) {
            cairo_move_to(cr.get(), wx, wy - wh * k / 4.5);
            cairo_line_to(cr.get(), wx + ww, wy - wh * k / 4.5);
        }
        cairo_set_line_width(cr.get(), 1);
        cairo_stroke(cr.get());
        // A bush at the foot hides part of the straight line where wall and ground meet.
        paintBush(cr.get(), wx + ww * rng.range(0.1, 0.9), wy + 2, h * 0.02, hex(0x2A3A22),
                  hex(0x6A7A40), rng);
    }
    for (int i = 0; i < 3; ++i) { // dark cypresses behind the court
        // The cypresses are measured in shares of h, 24% tall, but their sideways shift of up to
        // 40 pixels is fixed.
        double tx = w * (0.25 + i * 0.25) + rng.range(-40, 40), ty = hz + h * 0.1;
        cairo_move_to(cr.get(), tx, ty);
        cairo_curve_to(cr.get(), tx - h * 0.03, ty - h * 0.08, tx - h * 0.01, ty - h * 0.2, tx,
                       ty - h * 0.24);
        cairo_curve_to(cr.get(), tx + h * 0.01, ty - h * 0.2, tx + h * 0.03, ty - h * 0.08, tx, ty);
        auto tp = linear(tx - h * 0.03, 0, tx + h * 0.03, 0);
        stop(tp, 0, hex(0x4A5A38));
        stop(tp, 1, hex(0x1A2418));
        cairo_set_source(cr.get(), tp.get());
        cairo_fill(cr.get());
    }
    auto spots = scatter(rng, 30, w, h, hz + 20, true, 0.25);
    for (auto& sp : spots) {
        double k = sp.scale * h / 1000;
        double r = rng.uni();
        // One draw splits the spots into 45% columns, 30% rocks and 25% bushes.
        if (r < 0.45)
            paintColumn(cr.get(), sp.x, sp.y, 50 * k, rng.range(200, 420) * k, hex(0xB8A898),
                        rng.chance(0.7), rng);
        else if (r < 0.75)
            paintRock(cr.get(), sp.x, sp.y, 40 * k, hex(0x5A5048), hex(0xB8A898), rng);
        else
            paintBush(cr.get(), sp.x, sp.y, 55 * k, hex(0x2A3A22), hex(0x7A8A48), rng);
    }
    // a great broken arch on the right
    {
        // The sizes of columns, lintel and vines derive from these four values, so the arch can be
        // moved or resized here.
        double ax = w * 0.86, base = h * 0.92, aw = w * 0.16, ah = h * 0.55;
        Rgb stone = hex(0xA89888);
        paintColumn(cr.get(), ax - aw / 2, base, w * 0.045, ah, stone, false, rng);
        // The right column reaches 70% of the left one's height. The lintel therefore rests on the
        // left column alone and breaks off shortly past the middle.
        paintColumn(cr.get(), ax + aw / 2, base, w * 0.045, ah * 0.7, stone, true, rng);
        cairo_new_path(cr.get());
        cairo_move_to(cr.get(), ax - aw / 2 - w * 0.035, base - ah);
        cairo_line_to(cr.get(), ax + aw * 0.1, base - ah);
        // The lower corner lies further left than the upper one, which makes the broken end slant.
        cairo_line_to(cr.get(), ax + aw * 0.02, base - ah + w * 0.03);
        cairo_line_to(cr.get(), ax - aw / 2 - w * 0.035, base - ah + w * 0.03);
        cairo_close_path(cr.get());
        auto lp = linear(0, base - ah, 0, base - ah + w * 0.03);
        stop(lp, 0, shade(stone, 1.1));
        stop(lp, 1, shade(stone, 0.6));
        cairo_set_source(cr.get(), lp.get());
        cairo_fill(cr.get());
        // hanging vines
        for (int i = 0; i < 8; ++i) {
            // The vines start within 40 pixels of the lintel's top and near the standing column,
            // so they seem to hang from the part that is left.
            double vx = ax - aw / 2 + rng.range(-10, 40), vy = base - ah + rng.range(0, 40);
            cairo_move_to(cr.get(), vx, vy);
            cairo_curve_to(cr.get(), vx + 10, vy + 60, vx - 10, vy + 120, vx + 5,
                           vy + rng.range(150, 260));
            source(cr.get(), hex(0x3A5A2A), 0.9);
            cairo_set_line_width(cr.get(), 3);
            cairo_stroke(cr.get());
        }
    }
    // a fallen column drum on the left
    {
        double fx = w * 0.1, fy = h * 0.9, fr = h * 0.06, len = w * 0.12;
        paintShadow(cr.get(), fx + len * 0.5, fy, len * 0.7, fr * 0.35, 0.5);
        // Light at the top and dark at the bottom turns the rectangle into a lying cylinder.
        auto p = linear(0, fy - fr * 2, 0, fy);
        stop(p, 0, hex(0xD0C4B0));
        stop(p, 1, hex(0x6A5E52));
        cairo_rectangle(cr.get(), fx, fy - fr * 2, len, fr * 2);
        cairo_set_source(cr.get(), p.get());
        cairo_fill(cr.get());
        source(cr.get(), hex(0x5A5046), 0.5);
        cairo_set_line_width(cr.get(), 2);
        for (int i = 1; i < 5; ++i) {
            cairo_move_to(cr.get(), fx, fy - fr * 2 * i / 5.0);
            cairo_line_to(cr.get(), fx + len, fy - fr * 2 * i / 5.0);
        }
        cairo_stroke(cr.get());
        cairo_save(cr.get());
        cairo_translate(cr.get(), fx + len, fy - fr);
        // The end face is a circle narrowed to 35% of its width. The transform is undone before
        // the fill, which does not change the path already built.
        cairo_scale(cr.get(), 0.35, 1);
        cairo_arc(cr.get(), 0, 0, fr, 0, 2 * M_PI);
        cairo_restore(cr.get());
        source(cr.get(), hex(0xB8AC98));
        cairo_fill(cr.get());
    }
    for (int i = 0; i < 200; ++i) {
        double x = rng.range(0, w), y = rng.range(hz + 20, h);
        paintGrass(cr.get(), x, y, 14 * ((y - hz) / (h - hz)) + 2, hex(0x6A7A3A), rng);
    }
    // fireflies
    for (int i = 0; i < 50; ++i)
        paintGlow(cr.get(), rng.range(0, w), rng.range(hz, h), rng.range(3, 7), hex(0xFFE890),
                  rng.range(0.5, 0.9));
    finish(s, w, h, seed, 0.55);
    return s;
}

// The login backgrounds: one valley with its castle, seen at dawn, by day and at night.
Surface paintLoginBg(int w, int h, int mood) {
    auto s = makeSurface(w, h);
    auto cr = makeCtx(s);
    const uint32_t seed = 4242; // same land in every mood
    Rng rng(seed);
    // The rows below fill this struct by position. A colour added in the middle would shift the
    // ones after it.
    struct Mood {
        Sky sky;
        Rgb sun;
        // The position is given as a share of width and height. At night it places the moon, and
        // the strength sunA is used for the sun's glow alone.
        double sunX, sunY, sunA;
        Rgb farLit, farShadow, haze, hillLit, hillShadow, ground1, ground2, tree1, tree2, cloudLit,
            cloudShadow;
        // Beyond colours, this flag switches whole parts: stars, moon and fireflies at night; sun,
        // rays and birds otherwise. It is also passed to paintTower.
        bool night;
    };
    const Mood moods[3] = {
        {{hex(0x3A3A78), hex(0xE08A88), hex(0xFFD0A0)},
         hex(0xFFE0B0),
         0.25,
         0.5,
         0.9,
         hex(0xC08A98),
         hex(0x5A4A78),
         hex(0xF0B8A8),
         hex(0x8A7A5A),
         hex(0x4A4A50),
         hex(0x5A6A40),
         hex(0x8A8A50),
         hex(0x2A3428),
         hex(0x8A8A50),
         hex(0xFFC8B0),
         hex(0x8A6A90),
         false},
        {{hex(0x2E6EC8), hex(0x8EC0EA), hex(0xE8F4F4)},
         hex(0xFFFFF0),
         0.75,
         0.18,
         0.8,
         hex(0xA8B8D0),
         hex(0x6A80A8),
         hex(0xD0E0EC),
         hex(0x7AAA48),
         hex(0x3E6A36),
         hex(0x5E9A34),
         hex(0x9AC450),
         hex(0x1E4420),
         hex(0x8ABE4A),
         hex(0xFFFFFF),
         hex(0x9AAAC4),
         false},
        {{hex(0x060A1E), hex(0x142448), hex(0x2A3E68)},
         hex(0xE8F0FF),
         0.78,
         0.2,
         0.7,
         hex(0x4A5A80),
         hex(0x1A2240),
         hex(0x2A3A60),
         hex(0x2A3A50),
         hex(0x121A2A),
         hex(0x1A2A30),
         hex(0x2A3A40),
         hex(0x0A1218),
         hex(0x2A4048),
         hex(0x8A9AC0),
         hex(0x1A2240),
         true},
    };
    const Mood& m = moods[mood];
    double hz = h * 0.55;
    paintSky(cr.get(), w, hz, m.sky);
    if (m.night) {
        paintStars(s.get(), seed + 1, hz, 1400);
        paintGlow(cr.get(), m.sunX * w, m.sunY * h, h * 0.35, hex(0x8AA8E0), 0.35);
        // the moon with a few maria
        double mx = m.sunX * w, my = m.sunY * h, mr = h * 0.05;
        // The gradient's centre is moved up and to the left by 30% of the radius, which gives the
        // disc the look of a ball.
        auto mp = radial(mx - mr * 0.3, my - mr * 0.3, 0, mr);
        stop(mp, 0, hex(0xFFFFF4));
        stop(mp, 1, hex(0xD8DCE8));
        cairo_arc(cr.get(), mx, my, mr, 0, 2 * M_PI);
        cairo_set_source(cr.get(), mp.get());
        cairo_fill(cr.get());
        for (int i = 0; i < 5; ++i) {
            source(cr.get(), hex(0xB0B4C8), 0.5);
            // The centre is at most half a radius off in either direction and a spot is at most a
            // quarter of the radius wide, so the spots stay within the moon's disc.
            cairo_arc(cr.get(), mx + rng.range(-0.5, 0.5) * mr, my + rng.range(-0.5, 0.5) * mr,
                      mr * rng.range(0.1, 0.25), 0, 2 * M_PI);
            cairo_fill(cr.get());
        }
    } else {
        paintGlow(cr.get(), m.sunX * w, m.sunY * h, h * 0.7, m.sun, m.sunA);
        // The white core is laid over the wide halo to show the sun itself.
        paintGlow(cr.get(), m.sunX * w, m.sunY * h, h * 0.06, hex(0xFFFFFF), 1.0);
    }
    paintClouds(s.get(), seed + 2, h * 0.02, hz * 0.75, m.cloudLit, m.cloudShadow,
                m.night ? 0.35 : 0.45, w * 0.3);
    // The sign tells the range which side the light comes from: 1 for the dawn sun on the left, -1
    // for day and night, where it stands on the right.
    paintRange(s.get(), {hz, h * 0.32, 0.0018, 0.85, m.farLit, m.farShadow, m.haze, 0.3, 0.8,
                         m.sunX < 0.5 ? 1.0 : -1.0, seed + 3});
    paintFog(cr.get(), w, hz, h * 0.04, m.haze, 0.6);
    // This range's result is kept because it gives the crest's y for a column, which the castle
    // needs in order to stand on it.
    auto hill = paintRange(s.get(), {hz + h * 0.1, h * 0.16, 0.0012, 0.1, m.hillLit, m.hillShadow,
                                     m.haze, 0.15, 0, m.sunX < 0.5 ? 1.0 : -1.0, seed + 4});
    // the castle on the hill's crest, right of the middle
    int cx = static_cast<int>(w * 0.66);
    double top = hill[cx];
    // Smaller y is higher, so this finds the highest crest within a twelfth of the width to either
    // side. Castle and pennants are placed from that one value.
    for (int x = cx - w / 12; x < cx + w / 12; ++x)
        top = std::min(top, hill[x]);
    Rgb stone = m.night ? hex(0x3A4058) : (mood == 0 ? hex(0xC0A0A0) : hex(0xC8C0B0));
    Rgb roof = m.night ? hex(0x1E2440) : hex(0x3A4A88);
    // One unit is a pixel at a height of 800. Castle, pennants and birds are measured in it.
    double u = h / 800.0;
    // The wall reaches 20 units below the crest, so no gap opens where the hill falls away a
    // little. The towers are painted over it.
    cairo_rectangle(cr.get(), cx - 90 * u, top - 60 * u, 180 * u, 80 * u);
    source(cr.get(), shade(stone, 0.85));
    cairo_fill(cr.get());
    paintTower(cr.get(), cx - 90 * u, top + 15 * u, 40 * u, 120 * u, stone, roof, m.night);
    paintTower(cr.get(), cx + 90 * u, top + 15 * u, 40 * u, 110 * u, stone, roof, m.night);
    paintTower(cr.get(), cx, top - 40 * u, 56 * u, 150 * u, stone, roof, m.night);
    paintTower(cr.get(), cx + 40 * u, top - 20 * u, 30 * u, 90 * u, stone, roof, m.night);
    // pennants
    for (int i = -1; i <= 1; ++i) {
        // The side pennants start 185 units above the crest and the middle one 265. These numbers
        // fit the tower heights given above and have to be changed with them.
        double fx = cx + i * 90 * u, fy = top - (i == 0 ? 255 : 185) * u + (i == 0 ? -10 : 0) * u;
        source(cr.get(), hex(0x2A2020));
        cairo_rectangle(cr.get(), fx - 1.5 * u, fy, 3 * u, 40 * u);
        cairo_fill(cr.get());
        cairo_move_to(cr.get(), fx, fy);
        cairo_curve_to(cr.get(), fx + 20 * u, fy + 2 * u, fx + 30 * u, fy + 10 * u, fx + 44 * u,
                       fy + 6 * u);
        cairo_line_to(cr.get(), fx, fy + 16 * u);
        source(cr.get(), m.night ? hex(0x6A2030) : hex(0xC83040));
        cairo_fill(cr.get());
    }
    paintGround(s.get(), {hz + h * 0.22, m.ground1, m.ground2, m.haze, 260, seed + 5});
    // river winding through the valley
    cairo_move_to(cr.get(), w * 0.36, hz + h * 0.22);
    // The river is 2% of the width at its far end and 16% at the bottom. It runs 5 pixels past the
    // lower edge so that no strip of ground shows there.
    cairo_curve_to(cr.get(), w * 0.3, h * 0.85, w * 0.6, h * 0.9, w * 0.5, h + 5);
    cairo_line_to(cr.get(), w * 0.66, h + 5);
    cairo_curve_to(cr.get(), w * 0.74, h * 0.88, w * 0.36, h * 0.84, w * 0.38, hz + h * 0.22);
    cairo_close_path(cr.get());
    auto rp = linear(0, hz + h * 0.22, 0, h);
    // The water takes its colours from the current sky, horizon far away and the middle tone near,
    // so it suits each mood without colours of its own.
    stop(rp, 0, m.sky.horizon, 0.7);
    stop(rp, 1, m.sky.mid, 0.85);
    cairo_set_source(cr.get(), rp.get());
    cairo_fill(cr.get());
    if (!m.night) {
        // The rays have their own generator, so however many numbers they use, the trees that
        // follow are not moved.
        Rng rr(seed + 9);
        paintRays(cr.get(), m.sunX * w, m.sunY * h, w, h, m.sun, mood == 0 ? 0.1 : 0.06, rr);
    }
    // The usual stage is not kept free here. The loop drops the spots in the lower middle itself,
    // between 30% and 72% of the width and below 82% of the height, so fewer than 60 trees may
    // appear.
    auto spots = scatter(rng, 60, w, h, hz + h * 0.22, false, 0.15);
    for (auto& sp : spots) {
        double k = sp.scale * h / 1000;
        if (sp.x > w * 0.3 && sp.x < w * 0.72 && sp.y > h * 0.82)
            continue;
        if (rng.chance(0.5))
            paintPine(cr.get(), sp.x, sp.y, 380 * k, m.tree1, m.tree2, rng, m.night ? 0 : 0);
        else
            paintTree(cr.get(), sp.x, sp.y, 280 * k, m.tree1, m.tree2, rng);
    }
    if (m.night) {
        for (int i = 0; i < 40; ++i)
            paintGlow(cr.get(), rng.range(0, w), rng.range(hz + h * 0.2, h), rng.range(3, 6),
                      hex(0xD8FF90), rng.range(0.5, 0.9));
    }
    // birds by day and dawn
    if (!m.night) {
        for (int i = 0; i < 7; ++i) {
            double bx = w * rng.range(0.35, 0.55), by = h * rng.range(0.15, 0.3),
                   bs = rng.range(6, 12) * u;
            cairo_move_to(cr.get(), bx - bs, by);
            // Two curves meet at the body, each arched upward like a wing.
            cairo_curve_to(cr.get(), bx - bs * 0.5, by - bs * 0.6, bx - 1, by - bs * 0.2, bx, by);
            cairo_curve_to(cr.get(), bx + 1, by - bs * 0.2, bx + bs * 0.5, by - bs * 0.6, bx + bs,
                           by);
            source(cr.get(), hex(0x2A2A3A), 0.8);
            cairo_set_line_width(cr.get(), 1.6 * u);
            cairo_stroke(cr.get());
        }
    }
    // Adding the mood gives each picture its own grain over the shared landscape.
    finish(s, w, h, seed + mood, m.night ? 0.6 : 0.4);
    return s;
}

} // namespace art
