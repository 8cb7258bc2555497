/*
 * Paints procedural pictures with Cairo directly into the surface of a new BitmapData. Both public
 * functions follow one path: create the bitmap, open a context on it, paint layers from back to
 * front, then pass the context to finish() before returning the bitmap. Small helpers turn packed
 * 0xRRGGBB colours into Cairo sources and gradient stops and build the repeated shapes. Random
 * numbers come from generators local to a call, with a seed fixed here or given by the caller, so
 * the same arguments draw the same picture again.
 */
#include "DemoArt.h"

#include "engine/pixel/CairoPtr.h"

#include <cairo.h>

#include <cmath>
#include <numbers>
#include <random>

namespace demo {
namespace {

constexpr double kPi = std::numbers::pi;

using engine::CairoPtr;
using engine::PatternPtr;

CairoPtr context(engine::BitmapData& bd) {
    return CairoPtr(cairo_create(bd.surface()));
}

// Tells the pixels' users that Cairo drew into them.
void finish(engine::BitmapData& bd, CairoPtr& cr) {
    // The context goes first, so no drawing through it can follow the notice. The caller's cr is
    // empty afterwards, and a raw pointer taken from it must not be used any more.
    cr.reset();
    cairo_surface_mark_dirty(bd.surface());
    bd.changed();
}

void rgb(cairo_t* cr, std::uint32_t c, double a = 1) {
    cairo_set_source_rgba(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0,
                          (c & 255) / 255.0, a);
}

void stop(cairo_pattern_t* p, double at, std::uint32_t c, double a = 1) {
    cairo_pattern_add_color_stop_rgba(p, at, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0,
                                      (c & 255) / 255.0, a);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // The new sub-path keeps Cairo from drawing a line from an earlier current point to the first
    // arc. The corner arcs run clockwise from the top right; Cairo joins them with straight edges,
    // and closing adds the top one.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// A row of hills: a sum of slow waves above `base`, filled with a vertical gradient.
void hills(cairo_t* cr, int w, int h, double base, double amp, double phase, std::uint32_t top,
           std::uint32_t bottom) {
    cairo_move_to(cr, 0, h);
    for (int x = 0; x <= w; x += 4) {
        double t = x / double(w);
        double y =
            base - amp * (0.6 * std::sin(t * 5.1 + phase) + 0.4 * std::sin(t * 11.7 + phase * 2));
        cairo_line_to(cr, x, y);
    }
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    // The sine weights add up to 1, so no crest rises above base - amp and the gradient can start
    // there. With h = 600, base 372 and amp 48 it runs from y = 324 down to 600.
    PatternPtr g(cairo_pattern_create_linear(0, base - amp, 0, h));
    stop(g.get(), 0, top);
    stop(g.get(), 1, bottom);
    cairo_set_source(cr, g.get());
    cairo_fill(cr);
}

} // namespace

std::shared_ptr<engine::BitmapData> landscape(int w, int h) {
    auto bd = engine::BitmapData::create(w, h, false, 0xff000000);
    auto cr = context(*bd);
    cairo_t* c = cr.get();

    PatternPtr sky(cairo_pattern_create_linear(0, 0, 0, h * 0.7));
    stop(sky.get(), 0, 0x2f5f9e);
    stop(sky.get(), 0.6, 0x8fb8de);
    stop(sky.get(), 1, 0xf6d2a2);
    cairo_set_source(c, sky.get());
    cairo_paint(c);

    // The sun with a soft halo.
    const double sx = w * 0.72, sy = h * 0.30;
    PatternPtr halo(cairo_pattern_create_radial(sx, sy, 10, sx, sy, h * 0.25));
    stop(halo.get(), 0, 0xfff4c8, 0.9);
    stop(halo.get(), 1, 0xfff4c8, 0);
    cairo_set_source(c, halo.get());
    cairo_paint(c);
    rgb(c, 0xfff1b8);
    cairo_arc(c, sx, sy, h * 0.05, 0, 2 * kPi);
    cairo_fill(c);

    // Clouds: clusters of soft ellipses.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 5; ++i) {
        double cx = u(rng) * w, cy = h * (0.08 + 0.22 * u(rng));
        for (int k = 0; k < 5; ++k) {
            cairo_save(c);
            cairo_translate(c, cx + (k - 2) * 22 + u(rng) * 10, cy + u(rng) * 10);
            cairo_scale(c, 1.8, 1);
            cairo_arc(c, 0, 0, 12 + u(rng) * 8, 0, 2 * kPi);
            // Cairo stores path points already transformed, so the ellipse survives the restore
            // while the stretch is gone before the next puff. Puffs are filled one by one, so
            // overlaps grow denser: two cover 1 - 0.65 * 0.65, about 0.58.
            cairo_restore(c);
            rgb(c, 0xffffff, 0.35);
            cairo_fill(c);
        }
    }

    hills(c, w, h, h * 0.62, h * 0.08, 0.3, 0x7d9fb4, 0x9bb7a2);
    hills(c, w, h, h * 0.72, h * 0.07, 2.1, 0x6b9a5b, 0x4f7d43);
    hills(c, w, h, h * 0.84, h * 0.06, 4.0, 0x4c7f3a, 0x2f5a25);
    finish(*bd, cr);
    return bd;
}

std::shared_ptr<engine::BitmapData> portrait(int w, int h, std::uint32_t seed) {
    static constexpr std::uint32_t backs[] = {0xf4d3c4, 0xcfe3f5, 0xd8f0d0, 0xf3e5b5,
                                              0xe3d4f2, 0xf7c6d9, 0xc9eeea, 0xeed9c4};
    static constexpr std::uint32_t skins[] = {0xf1c27d, 0xe0ac69, 0xc68642, 0x8d5524, 0xffdbac};
    static constexpr std::uint32_t hairs[] = {0x2b1b0e, 0x6a4e2a, 0xb5812c,
                                              0x1a1a1a, 0xa33d1c, 0xd9d4c7};
    static constexpr std::uint32_t shirts[] = {0x3b6ea8, 0xb23a48, 0x3f8f5b,
                                               0x7a4ea3, 0xd98b2b, 0x2f3e46};
    // The multiplication wraps at 32 bits, and as the factor is odd, different seeds stay
    // different. Each pick() consumes one number, so reordering the picks would recolour the
    // figures.
    std::mt19937 rng(seed * 2654435761u + 1);
    auto pick = [&](const auto& arr) { return arr[rng() % std::size(arr)]; };

    auto bd = engine::BitmapData::create(w, h, true, 0);
    auto cr = context(*bd);
    cairo_t* c = cr.get();
    // The 3 pixel line is centred on its path, so an inset of 1.5 puts its outer edge on the
    // bitmap's edge and its inner edge at 3, where the clip below begins.
    roundedRect(c, 1.5, 1.5, w - 3, h - 3, 8);
    rgb(c, pick(backs));
    cairo_fill_preserve(c);
    cairo_set_line_width(c, 3);
    rgb(c, 0xffffff);
    cairo_stroke(c);

    cairo_save(c);
    roundedRect(c, 3, 3, w - 6, h - 6, 6);
    cairo_clip(c);
    const double cx = w / 2.0, headR = w * 0.2, headY = h * 0.42;
    // Shoulders.
    rgb(c, pick(shirts));
    cairo_save(c);
    cairo_translate(c, cx, h * 0.98);
    cairo_scale(c, w * 0.42, h * 0.3);
    cairo_arc(c, 0, 0, 1, kPi, 2 * kPi);
    cairo_restore(c);
    cairo_fill(c);
    // Head and hair.
    const std::uint32_t hair = pick(hairs);
    rgb(c, hair);
    cairo_arc(c, cx, headY - headR * 0.15, headR * 1.12, 0, 2 * kPi);
    cairo_fill(c);
    rgb(c, pick(skins));
    cairo_arc(c, cx, headY + headR * 0.1, headR, 0, 2 * kPi);
    cairo_fill(c);
    rgb(c, hair);
    cairo_arc(c, cx, headY - headR * 0.25, headR * 1.02, kPi * 1.05, kPi * 1.95);
    cairo_fill(c);
    // Face.
    rgb(c, 0x2a1d16);
    // Both eyes share one path: the line joining them and the one closing it lie at the same
    // height, so they enclose no area and leave no mark.
    cairo_arc(c, cx - headR * 0.38, headY + headR * 0.1, headR * 0.1, 0, 2 * kPi);
    cairo_arc(c, cx + headR * 0.38, headY + headR * 0.1, headR * 0.1, 0, 2 * kPi);
    cairo_fill(c);
    cairo_set_line_width(c, 1.5);
    cairo_arc(c, cx, headY + headR * 0.35, headR * 0.35, kPi * 0.2, kPi * 0.8);
    cairo_stroke(c);
    cairo_restore(c);
    finish(*bd, cr);
    return bd;
}

} // namespace demo
