/*
 * Cairo helpers that build and paint the parts of a figure. ellipse and capsule only append a
 * path; ink and inkFlat paint the current path and leave it empty, so a caller builds a shape and
 * then inks it. glow, eye and footShadow paint whole shapes themselves, each covering what was
 * drawn before.
 */
#include "figure.h"

namespace art {

const Rgb kInk = {0.09, 0.06, 0.08};

void ink(cairo_t* cr, Rgb base, double line, double light) {
    double x0, y0, x1, y1;
    // The gradient is sized from the path's bounds: a 100x50 shape at the origin is lit from (32,
    // 12.5), with radii 5 and 95.
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    double w = x1 - x0, h = y1 - y0, r = std::max(w, h);
    auto p = radial(x0 + w * 0.32, y0 + h * 0.25, r * 0.05, r * 0.95);
    stop(p, 0, shade(base, 1.0 + 0.35 * light));
    stop(p, 0.45, base);
    stop(p, 1, shade(base, 1.0 - 0.5 * light));
    cairo_set_source(cr, p.get());
    cairo_fill_preserve(cr);
    if (line > 0) {
        source(cr, kInk);
        cairo_set_line_width(cr, line);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    } else {
        // Without a stroke to consume it, the preserved path would join the next shape.
        cairo_new_path(cr);
    }
}

void inkFlat(cairo_t* cr, Rgb base, double line) {
    source(cr, base);
    cairo_fill_preserve(cr);
    if (line > 0) {
        source(cr, kInk);
        cairo_set_line_width(cr, line);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    } else {
        cairo_new_path(cr);
    }
}

void glow(cairo_t* cr, double x, double y, double r, Rgb c, double a) {
    auto p = radial(x, y, 0, r);
    stop(p, 0, c, a);
    stop(p, 0.35, c, a * 0.4);
    stop(p, 1, c, 0);
    cairo_set_source(cr, p.get());
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
}

void ellipse(cairo_t* cr, double x, double y, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The path survives the restore, but the scale does not, so a later outline has even width.
    // Neither radius may be zero, as cairo rejects such a scale.
    cairo_restore(cr);
}

void capsule(cairo_t* cr, double x0, double y0, double x1, double y1, double r) {
    double a = std::atan2(y1 - y0, x1 - x0);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1, y1, r, a - M_PI / 2, a + M_PI / 2);
    // cairo_arc links the two half circles with a straight side, and closing the path adds the
    // other.
    cairo_arc(cr, x0, y0, r, a + M_PI / 2, a + 3 * M_PI / 2);
    cairo_close_path(cr);
}

void eye(cairo_t* cr, double x, double y, double r, Rgb iris, bool glowing) {
    if (glowing) {
        glow(cr, x, y, r * 3.5, iris, 0.7);
        ellipse(cr, x, y, r, r * 0.75);
        source(cr, shade(iris, 1.6));
        cairo_fill(cr);
        return;
    }
    ellipse(cr, x, y, r, r * 1.15);
    inkFlat(cr, {1, 1, 1}, std::max(1.0, r * 0.28));
    // For r = 10 the iris reaches 9 below the centre, inside the white's 11.5.
    ellipse(cr, x, y + r * 0.15, r * 0.62, r * 0.75);
    source(cr, iris);
    cairo_fill(cr);
    ellipse(cr, x, y + r * 0.2, r * 0.32, r * 0.4);
    source(cr, kInk);
    cairo_fill(cr);
    ellipse(cr, x - r * 0.25, y - r * 0.2, r * 0.2, r * 0.2);
    source(cr, {1, 1, 1});
    cairo_fill(cr);
}

void footShadow(cairo_t* cr, double x, double y, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    auto p = radial(0, 0, 0, 1);
    stop(p, 0, {0, 0, 0}, 0.13);
    stop(p, 1, {0, 0, 0}, 0);
    // Set while the scale is active, so the gradient is flattened along with the circle.
    cairo_set_source(cr, p.get());
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_restore(cr);
}

} // namespace art
