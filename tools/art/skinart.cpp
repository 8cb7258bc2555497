/*
 * Paints the skin's small pictures with cairo and hands out the jobs that save them as PNG files.
 * Each painter makes a new surface, lays filled and stroked shapes over each other from back to
 * front and returns it. Most get their surface and a scaled context from canvas(), so their
 * coordinates are design units rather than pixels. The textures panel() and parchment() write
 * noise pixel by pixel first and open a cairo context for the lines afterwards. The painters share
 * no variables, so the jobs do not depend on each other's order.
 */
#include "skinart.h"

#include "figure.h"

#include <cstdio>

namespace art {

namespace {

// Drawn at 1/scale so small pictures get the same proportions at any size.
Surface canvas(int w, int h, double design, Ctx& cr) {
    auto s = makeSurface(w, h);
    cr = makeCtx(s);
    // Line widths scale along with shapes: 24 pixels on a 48-unit grid give 0.5, so a 4-unit line
    // comes out 2 pixels wide. Both axes are divided by the same design size, so a picture that is
    // not square gets squashed unless its painter resets the matrix, as button() does.
    cairo_scale(cr.get(), w / design, h / design);
    return s;
}

void roundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Without a new sub-path cairo would draw a line from any earlier current point to the first
    // arc. The arcs run clockwise from the top right corner, and cairo joins each to the next with
    // the straight side. Only the path is built, filling or stroking is up to the caller; r should
    // not exceed half the shorter side.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// The drifting block of the login screen: a bright core in a soft square halo.
Surface block() {
    Ctx c;
    auto s = canvas(32, 32, 32, c);
    cairo_t* cr = c.get();
    // The largest square comes first: i = 6 covers the whole 32 x 32 canvas at opacity 0.07, i = 1
    // only 12 x 12 at 0.17. The layers add up, so the glow grows towards the centre.
    for (int i = 6; i >= 1; --i) { // halo
        roundRect(cr, 16 - 4 - i * 2, 16 - 4 - i * 2, 8 + i * 4, 8 + i * 4, 2 + i);
        source(cr, hex(0x9FE8FF), 0.07 + 0.02 * (6 - i));
        cairo_fill(cr);
    }
    roundRect(cr, 9, 9, 14, 14, 2.5);
    auto p = linear(9, 9, 23, 23);
    stop(p, 0, hex(0xFFFFFF));
    stop(p, 0.5, hex(0xBFF2FF));
    stop(p, 1, hex(0x5AC8F0));
    cairo_set_source(cr, p.get());
    cairo_fill(cr);
    // A small gloss near the top left corner, where the gradient is also brightest.
    roundRect(cr, 11, 11, 6, 4, 1.5);
    source(cr, hex(0xFFFFFF), 0.8);
    cairo_fill(cr);
    return s;
}

// One site on the world map: a small bevelled tile of land.
Surface siteBlock() {
    Ctx c;
    auto s = canvas(28, 28, 28, c);
    cairo_t* cr = c.get();
    // The inset of 1.5 leaves room for the outline, half of whose width falls outside the path; at
    // 1 or less it would come close to being clipped by the canvas edge.
    roundRect(cr, 1.5, 1.5, 25, 25, 5);
    auto p = linear(0, 0, 28, 28);
    stop(p, 0, hex(0xB8E07A));
    stop(p, 0.55, hex(0x6AAE48));
    stop(p, 1, hex(0x3A7A34));
    cairo_set_source(cr, p.get());
    // The path is kept so that the outline below follows exactly the same shape.
    cairo_fill_preserve(cr);
    source(cr, hex(0x1E3A1A));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    roundRect(cr, 4, 4, 20, 20, 3.5);
    source(cr, hex(0xFFFFFF), 0.35);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // a tiny tree and a roof
    source(cr, hex(0x2A5A28));
    cairo_arc(cr, 10, 13, 4, 0, 2 * M_PI);
    cairo_fill(cr);
    // The trunk reuses the dark green set for the crown.
    cairo_rectangle(cr, 9.3, 15, 1.4, 4);
    cairo_fill(cr);
    cairo_move_to(cr, 14, 18);
    cairo_line_to(cr, 18, 13);
    cairo_line_to(cr, 22, 18);
    cairo_close_path(cr);
    source(cr, hex(0xB8482C));
    cairo_fill(cr);
    // The wall starts at y = 18, right under the roof's lower edge, and is one unit narrower on
    // each side so the roof overhangs.
    cairo_rectangle(cr, 15, 18, 6, 4);
    source(cr, hex(0xF0E4C8));
    cairo_fill(cr);
    return s;
}

// The here-mark: a golden pin bobbing over a pulsing ring. Frame f of n.
Surface marker(int f, int n) {
    Ctx c;
    auto s = canvas(40, 40, 40, c);
    cairo_t* cr = c.get();
    // t runs from 0 up to but not including 1, because frame n would look the same as frame 0.
    // Leaving it out lets the frames loop without a doubled picture.
    double t = static_cast<double>(f) / n;
    double pulse = t; // ring grows and fades
    cairo_save(cr);
    cairo_translate(cr, 20, 30);
    // The circle is flattened into an ellipse while the path is built. The matrix is restored
    // before the stroke, otherwise the line would be thinner at the top and bottom than at the
    // sides.
    cairo_scale(cr, 1, 0.45);
    cairo_arc(cr, 0, 0, 5 + 12 * pulse, 0, 2 * M_PI);
    cairo_restore(cr);
    // The ring is faintest when it is widest: with ten frames the last has radius 15.8 and opacity
    // 0.09, so the jump back to the small bright ring hardly shows.
    source(cr, hex(0xFFE070), 0.9 * (1 - pulse));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // One full sine over the loop, 3 units up and down. Every y of the pin and its glow must add
    // bob, or the parts would drift apart.
    double bob = std::sin(t * 2 * M_PI) * 3;
    glow(cr, 20, 14 + bob, 12, hex(0xFFD040), 0.5);
    cairo_move_to(cr, 20, 28 + bob);
    cairo_curve_to(cr, 14, 20 + bob, 12, 16 + bob, 12, 12 + bob);
    // The arc starts at (12, 12 + bob), where the left curve ends, and runs over the top to (28,
    // 12 + bob), where the right curve begins.
    cairo_arc(cr, 20, 12 + bob, 8, M_PI, 2 * M_PI);
    cairo_curve_to(cr, 28, 16 + bob, 26, 20 + bob, 20, 28 + bob);
    cairo_close_path(cr);
    ink(cr, hex(0xF2B020), 1.5, 1.3);
    cairo_arc(cr, 20, 12 + bob, 3, 0, 2 * M_PI);
    source(cr, hex(0xFFFFFF));
    cairo_fill(cr);
    return s;
}

// Attribute icons, 24 x 24, drawn on a 48-unit grid.
Surface iconAttack() {
    Ctx c;
    auto s = canvas(24, 24, 48, c);
    cairo_t* cr = c.get();
    // With the origin in the centre and a turn of 45 degrees the sword can be drawn upright; its
    // tip at (0, -22) lands at about (39.6, 8.4), the upper right.
    cairo_translate(cr, 24, 24);
    cairo_rotate(cr, M_PI / 4);
    cairo_move_to(cr, -4, 8);
    cairo_line_to(cr, -4, -16);
    cairo_line_to(cr, 0, -22);
    cairo_line_to(cr, 4, -16);
    cairo_line_to(cr, 4, 8);
    cairo_close_path(cr);
    ink(cr, hex(0xE0E8F0), 2.5, 1.4);
    // Guard, grip and pommel follow the blade downwards, each starting at or slightly over the end
    // of the part before.
    cairo_rectangle(cr, -11, 8, 22, 5);
    ink(cr, hex(0xE0A030), 2.5);
    cairo_rectangle(cr, -3, 13, 6, 8);
    ink(cr, hex(0x8A4A20), 2.5);
    cairo_arc(cr, 0, 22, 3, 0, 2 * M_PI);
    ink(cr, hex(0xE0A030), 2);
    return s;
}

Surface iconSpell() {
    Ctx c;
    auto s = canvas(24, 24, 48, c);
    cairo_t* cr = c.get();
    glow(cr, 24, 24, 22, hex(0xB070FF), 0.6);
    cairo_move_to(cr, 24, 4);
    for (int i = 1; i < 10; ++i) {
        // Ten points 36 degrees apart, starting from the top: odd ones lie on the inner radius 8,
        // even ones on the outer 19, which makes five tips. Point 0 is the move above, at radius
        // 20.
        double a = -M_PI / 2 + i * M_PI / 5, r = i % 2 ? 8 : 19;
        cairo_line_to(cr, 24 + std::cos(a) * r, 24 + std::sin(a) * r);
    }
    cairo_close_path(cr);
    ink(cr, hex(0x8A60F0), 2.5, 1.4);
    cairo_arc(cr, 24, 24, 5, 0, 2 * M_PI);
    source(cr, hex(0xFFFFFF), 0.9);
    cairo_fill(cr);
    return s;
}

Surface iconDefence() {
    Ctx c;
    auto s = canvas(24, 24, 48, c);
    cairo_t* cr = c.get();
    // The two sides mirror each other around x = 24, so a control point moved from x on one side
    // needs 48 - x on the other.
    cairo_move_to(cr, 8, 8);
    cairo_curve_to(cr, 18, 5, 30, 5, 40, 8);
    cairo_curve_to(cr, 41, 26, 34, 38, 24, 44);
    cairo_curve_to(cr, 14, 38, 7, 26, 8, 8);
    cairo_close_path(cr);
    ink(cr, hex(0x4A7ACC), 2.5, 1.3);
    // Both bars are sub-paths of one path and are stroked together.
    cairo_move_to(cr, 24, 9);
    cairo_line_to(cr, 24, 40);
    cairo_move_to(cr, 11, 20);
    cairo_line_to(cr, 37, 20);
    source(cr, hex(0xF0D070));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    return s;
}

Surface iconAgility() {
    Ctx c;
    auto s = canvas(24, 24, 48, c);
    cairo_t* cr = c.get();
    // a winged boot
    cairo_move_to(cr, 14, 8);
    cairo_line_to(cr, 26, 8);
    cairo_line_to(cr, 26, 28);
    cairo_curve_to(cr, 34, 30, 42, 32, 42, 40);
    cairo_line_to(cr, 12, 40);
    cairo_close_path(cr);
    ink(cr, hex(0x3AB070), 2.5, 1.3);
    // Feather roots sit 5 units apart on the boot's back edge at x = 26, their tips 7 apart (y =
    // 4, 11, 18), so the wing fans out. Later feathers cover the lower edge of earlier ones.
    for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, 26, 12 + i * 5);
        cairo_curve_to(cr, 34, 6 + i * 5, 40, 6 + i * 6, 46, 4 + i * 7);
        cairo_curve_to(cr, 40, 12 + i * 6, 34, 14 + i * 5, 26, 16 + i * 5);
        cairo_close_path(cr);
        ink(cr, hex(0xF4F4F4), 1.5);
    }
    return s;
}

Surface iconLife() {
    Ctx c;
    auto s = canvas(24, 24, 48, c);
    cairo_t* cr = c.get();
    // Starts at the bottom tip and goes round by the left lobe; the right half mirrors it around x
    // = 24.
    cairo_move_to(cr, 24, 42);
    cairo_curve_to(cr, 4, 28, 2, 14, 10, 9);
    cairo_curve_to(cr, 17, 5, 22, 9, 24, 14);
    cairo_curve_to(cr, 26, 9, 31, 5, 38, 9);
    cairo_curve_to(cr, 46, 14, 44, 28, 24, 42);
    cairo_close_path(cr);
    ink(cr, hex(0xE0303A), 2.5, 1.4);
    ellipse(cr, 15, 16, 4, 3);
    source(cr, hex(0xFFFFFF), 0.8);
    cairo_fill(cr);
    return s;
}

// Panel texture: dark leather with stitched edge, tileable in the middle (nine-slice ready).
Surface panel() {
    auto s = makeSurface(128, 128);
    {
        // The braces end the life of px before a cairo context is opened on the same surface,
        // since direct pixel writes and cairo's drawing must not be mixed.
        Pixels px(s.get());
        Noise n(77);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                // One noise unit spans 16 pixels. The factor and offset of 0.5 bring noise between
                // -1 and 1 into the 0 to 1 that the colour mix takes.
                double v = n.fbm(x / 32.0 * 2, y / 32.0 * 2, 4) * 0.5 + 0.5;
                px.put(x, y, mix(hex(0x2A2030), hex(0x40344A), v));
            }
    }
    auto c = makeCtx(s);
    cairo_t* cr = c.get();
    roundRect(cr, 3, 3, 122, 122, 10);
    source(cr, hex(0xC8A050));
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    roundRect(cr, 9, 9, 110, 110, 6);
    // Stitches of 4 pixels with gaps of 3. The dash stays set in the context, so the solid rim has
    // to be stroked before it.
    double dash[] = {4, 3};
    cairo_set_dash(cr, dash, 2, 0);
    source(cr, hex(0xE8D8B0), 0.5);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return s;
}

// Button texture: a gilded bar, nine-slice ready (12 px corners).
Surface button(bool over) {
    Ctx c;
    auto s = canvas(120, 40, 120, c);
    cairo_t* cr = c.get();
    // canvas() scaled y by 40 / 120 here, which would squash everything to a third. Dropping the
    // matrix makes one unit one pixel again.
    cairo_identity_matrix(cr);
    roundRect(cr, 1.5, 1.5, 117, 37, 10);
    auto p = linear(0, 0, 0, 40);
    // Both states differ only in these colours; the shape is shared, so nothing shifts when one
    // replaces the other.
    stop(p, 0, over ? hex(0xFFE89A) : hex(0xF0C860));
    stop(p, 0.5, over ? hex(0xE8B040) : hex(0xC89030));
    stop(p, 1, over ? hex(0xA86A20) : hex(0x8A5A1A));
    cairo_set_source(cr, p.get());
    cairo_fill_preserve(cr);
    source(cr, hex(0x4A2A0A));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    roundRect(cr, 5, 4, 110, 14, 7);
    source(cr, hex(0xFFFFFF), 0.3);
    cairo_fill(cr);
    return s;
}

// Bars: an empty frame and the fills for life (red) and experience (gold), nine-slice ready.
Surface barFrame() {
    auto s = makeSurface(120, 16);
    auto c = makeCtx(s);
    cairo_t* cr = c.get();
    roundRect(cr, 1, 1, 118, 14, 6);
    auto p = linear(0, 0, 0, 16);
    stop(p, 0, hex(0x14101A));
    stop(p, 1, hex(0x3A3040));
    cairo_set_source(cr, p.get());
    cairo_fill_preserve(cr);
    source(cr, hex(0xC8A050));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    return s;
}

// All shades of the bar come from the one colour c0. At 116 x 12 it is 4 pixels smaller both ways
// than barFrame(), so centred in it the fill leaves 2 pixels all round, just clear of the frame's
// line, which ends at 1.75.
Surface barFill(Rgb c0) {
    auto s = makeSurface(116, 12);
    auto c = makeCtx(s);
    cairo_t* cr = c.get();
    roundRect(cr, 0.5, 0.5, 115, 11, 5);
    auto p = linear(0, 0, 0, 12);
    stop(p, 0, shade(c0, 1.35));
    stop(p, 0.45, c0);
    stop(p, 1, shade(c0, 0.55));
    cairo_set_source(cr, p.get());
    cairo_fill(cr);
    roundRect(cr, 3, 1.5, 110, 3.5, 1.7);
    source(cr, hex(0xFFFFFF), 0.35);
    cairo_fill(cr);
    return s;
}

// Tip frame: dark glass with a gold rim, nine-slice ready (10 px corners).
Surface tipFrame() {
    auto s = makeSurface(96, 64);
    auto c = makeCtx(s);
    cairo_t* cr = c.get();
    // The curve ends at 1.5 + 8 = 9.5 pixels, so it fits the 10 pixel corner; a larger radius
    // would reach into the stretched parts.
    roundRect(cr, 1.5, 1.5, 93, 61, 8);
    source(cr, hex(0x120E18), 0.86);
    cairo_fill_preserve(cr);
    source(cr, hex(0xD8B060));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    roundRect(cr, 4.5, 4.5, 87, 55, 6);
    source(cr, hex(0xFFFFFF), 0.08);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return s;
}

// Parchment for the world map's drawing area: mottled paper, burnt edges, a faint grid.
Surface parchment() {
    const int w = 400, h = 300;
    auto s = makeSurface(w, h);
    {
        Pixels px(s.get());
        Noise n(91);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double v = n.fbm(x * 0.02, y * 0.02, 5) * 0.5 + 0.5;
                // Distance to the nearest side in units of 40 pixels: 0 on the border, 0.25 at 10
                // pixels, 1 or more from 40 pixels inwards.
                double ex = std::min(x, w - 1 - x) / 40.0, ey = std::min(y, h - 1 - y) / 40.0;
                // Finer noise is added to the distance, so the burnt border gets a ragged outline
                // instead of a straight one.
                double edge = clamp01(std::min(ex, ey) + n.fbm(x * 0.05, y * 0.05, 3) * 0.3);
                Rgb c = mix(hex(0xD8C498), hex(0xF0E2BC), v);
                c = mix(hex(0x6A4A28), c, smooth(0.0, 1.0, edge));
                px.put(x, y, c);
            }
    }
    auto c = makeCtx(s);
    source(c.get(), hex(0x6A5030), 0.12);
    cairo_set_line_width(c.get(), 1);
    // The start of 200 % 33 = 2 makes a line fall on the middle, since 2 + 6 * 33 = 200; the rows
    // start at 18 and meet 150 likewise. The added 0.5 puts each one-pixel line on a whole column
    // or row instead of blurring it over two.
    for (int x = 200 % 33; x < w; x += 33) {
        cairo_move_to(c.get(), x + 0.5, 0);
        cairo_line_to(c.get(), x + 0.5, h);
    }
    for (int y = 150 % 33; y < h; y += 33) {
        cairo_move_to(c.get(), 0, y + 0.5);
        cairo_line_to(c.get(), w, y + 0.5);
    }
    // One stroke for the whole grid, so the crossings do not get darker than the lines.
    cairo_stroke(c.get());
    return s;
}

} // namespace

// The window icon: a crossed sword over a shield with the letter V.
Surface appIcon(int size) {
    Ctx c;
    auto s = canvas(size, size, 128, c);
    cairo_t* cr = c.get();
    roundRect(cr, 4, 4, 120, 120, 26);
    auto bg = linear(0, 4, 0, 124);
    stop(bg, 0, hex(0x3A4A8A));
    stop(bg, 1, hex(0x141A3A));
    cairo_set_source(cr, bg.get());
    cairo_fill_preserve(cr);
    source(cr, hex(0xE8C050));
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    glow(cr, 64, 60, 56, hex(0x80A0FF), 0.35);
    // sword behind
    cairo_save(cr);
    cairo_translate(cr, 64, 64);
    // Drawn upright around the centre, then turned by 45 degrees to the left: the tip goes to the
    // upper left and the grip to the lower right.
    cairo_rotate(cr, -M_PI / 4);
    cairo_move_to(cr, -5, 30);
    cairo_line_to(cr, -5, -46);
    cairo_line_to(cr, 0, -54);
    cairo_line_to(cr, 5, -46);
    cairo_line_to(cr, 5, 30);
    cairo_close_path(cr);
    ink(cr, hex(0xE0E8F0), 3, 1.4);
    cairo_rectangle(cr, -16, 30, 32, 7);
    ink(cr, hex(0xE0A030), 3);
    cairo_rectangle(cr, -4, 37, 8, 14);
    ink(cr, hex(0x6A3A20), 3);
    // Brings back the unturned grid for the shield, which covers the middle of the sword.
    cairo_restore(cr);
    // shield
    cairo_move_to(cr, 36, 36);
    cairo_curve_to(cr, 54, 30, 74, 30, 92, 36);
    cairo_curve_to(cr, 94, 70, 82, 90, 64, 102);
    cairo_curve_to(cr, 46, 90, 34, 70, 36, 36);
    cairo_close_path(cr);
    ink(cr, hex(0xB8303A), 4, 1.3);
    cairo_move_to(cr, 48, 46);
    cairo_line_to(cr, 64, 84);
    cairo_line_to(cr, 80, 46);
    source(cr, hex(0xF4D070));
    cairo_set_line_width(cr, 9);
    // The mitre gives the V a sharp foot. It reaches about 11.6 units below the corner at y = 84,
    // to 95.6, and so stays above the shield's tip at 102.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr);
    return s;
}

// The lambdas capture by value, so each job owns its copies of the paths and may run after this
// function has returned.
void addSkinJobs(const std::string& root, const AddJob& add) {
    const std::string skin = root + "/assets-src/skin/";
    add("skin/block", [=] { writePng(block(), skin + "block.png"); });
    add("skin/siteblock", [=] { writePng(siteBlock(), skin + "siteblock.png"); });
    add("skin/marker", [=] {
        // n goes to marker() as well, because the frames together must cover exactly one cycle.
        const int n = 10;
        for (int f = 0; f < n; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "marker_%d.png", f);
            writePng(marker(f, n), skin + name);
        }
    });
    add("skin/icons", [=] {
        writePng(iconAttack(), skin + "icon_ad.png");
        writePng(iconSpell(), skin + "icon_ap.png");
        writePng(iconDefence(), skin + "icon_def.png");
        writePng(iconAgility(), skin + "icon_dex.png");
        writePng(iconLife(), skin + "icon_hp.png");
    });
    add("skin/panel", [=] {
        writePng(panel(), skin + "panel.png");
        writePng(button(false), skin + "button.png");
        writePng(button(true), skin + "button_over.png");
        writePng(barFrame(), skin + "bar_frame.png");
        writePng(barFill(hex(0xD83A34)), skin + "bar_hp.png");
        writePng(barFill(hex(0xE0B030)), skin + "bar_exp.png");
        writePng(tipFrame(), skin + "tip.png");
        writePng(parchment(), skin + "parchment.png");
    });
    add("icon", [=] {
        // Each size is painted anew from the 128-unit design instead of being resampled, which
        // keeps the edges sharp.
        writePng(appIcon(64), root + "/assets/img/icon.png");
        writePng(appIcon(256), root + "/assets/img/icon256.png");
    });
}

} // namespace art
