/*
 * Turns drawing calls into a list of commands and later walks that list through Cairo, either to
 * paint it or to test one point against it. Each recording call ends in push, which tells the
 * owner, appends the command and drops the cached bounds; drawing calls no Cairo until replay. A
 * replay gathers segments and shapes into one Cairo path, and a change of fill, or the end of the
 * list, fills and strokes what was gathered. Order in the list therefore matters: a fill or line
 * style applies to what follows it. The bounds are worked out from the same list on demand and let
 * hitTest reject far points without a replay.
 */
#include "engine/display/Graphics.h"

#include "engine/display/BitmapData.h"
#include "engine/display/DisplayObject.h"

#include "engine/pixel/CairoPtr.h"

#include <cairo.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace engine {
namespace {
// Takes one 8-bit channel as 0..1: for 0xFF8000, shift 8 picks 0x80, which gives 128 / 255, about
// 0.502.
double rgb(std::uint32_t c, int shift) {
    return ((c >> shift) & 0xff) / 255.0;
}

void ellipsePath(cairo_t* cr, double x, double y, double w, double h) {
    // A zero width or height would give Cairo a scale that cannot be inverted and put the context
    // in an error state, so such an ellipse adds nothing to the path.
    if (w <= 0 || h <= 0)
        return;
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    // Without a new sub-path, Cairo would join the current point to the start of the arc with a
    // straight line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
    // The matrix is restored before anything is stroked, so the unit circle's scale shapes the
    // path but does not stretch the line width. The path itself survives the restore.
    cairo_restore(cr);
}

void roundRectPath(cairo_t* cr, double x, double y, double w, double h, double ew, double eh) {
    // ew and eh are full corner diameters, and each radius stops at half the side: with w = 100,
    // ew = 20 gives rx = 10, while ew = 300 gives 50, where the two corners meet.
    double rx = std::min(ew / 2, w / 2), ry = std::min(eh / 2, h / 2);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // Handle length of a cubic that approximates a quarter ellipse, as a share of the radius.
    const double k = 0.5522847498;
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x + rx, y);
    cairo_line_to(cr, x + w - rx, y);
    cairo_curve_to(cr, x + w - rx + rx * k, y, x + w, y + ry - ry * k, x + w, y + ry);
    cairo_line_to(cr, x + w, y + h - ry);
    cairo_curve_to(cr, x + w, y + h - ry + ry * k, x + w - rx + rx * k, y + h, x + w - rx, y + h);
    cairo_line_to(cr, x + rx, y + h);
    cairo_curve_to(cr, x + rx - rx * k, y + h, x, y + h - ry + ry * k, x, y + h - ry);
    cairo_line_to(cr, x, y + ry);
    cairo_curve_to(cr, x, y + ry - ry * k, x + rx - rx * k, y, x + rx, y);
    cairo_close_path(cr);
}
} // namespace

Matrix GradientFill::box(double width, double height, double rotation, double tx, double ty) {
    // 1638.4 is the full side of the gradient box, which runs from -819.2 to 819.2. With width
    // 200, no rotation and tx 0, x = -819.2 lands on 0 and x = 819.2 on 200, because the
    // translation puts the box's centre at the middle of the rectangle.
    double sx = width / 1638.4, sy = height / 1638.4;
    double cs = std::cos(rotation), sn = std::sin(rotation);
    return {cs * sx, sn * sx, -sn * sy, cs * sy, tx + width / 2, ty + height / 2};
}

void Graphics::push(Cmd c) {
    // The owner hears of the change first, while the old commands and bounds are still in place.
    if (owner_)
        owner_->willChange();
    cmds_.push_back(std::move(c));
    bounds_.reset();
}

Graphics& Graphics::operator=(const Graphics& o) {
    if (this == &o)
        return *this;
    if (owner_)
        owner_->willChange();
    // The commands are copied, but their gradients and bitmaps stay shared between both objects.
    // The cached bounds depend on the commands alone, so they can come along; owner_ stays as it
    // was.
    cmds_ = o.cmds_;
    bounds_ = o.bounds_;
    return *this;
}

void Graphics::clear() {
    if (cmds_.empty())
        return;
    if (owner_)
        owner_->willChange();
    cmds_.clear();
    bounds_.reset();
}

Graphics::Cmd Graphics::cmd(Op op, std::initializer_list<double> values) {
    Cmd c;
    c.op = op;
    // At most six numbers fit in v; slots that are not given keep their zero.
    std::copy(values.begin(), values.begin() + std::min<std::size_t>(values.size(), 6), c.v);
    return c;
}

void Graphics::beginFill(std::uint32_t color, double alpha) {
    // The opacity travels in v[0] and the colour in its own field, which is where setFillSource
    // looks for them.
    Cmd c = cmd(Op::Fill, {alpha});
    c.color = color;
    push(std::move(c));
}

void Graphics::beginGradientFill(GradientFill fill) {
    Cmd c = cmd(Op::Gradient);
    c.gradient = std::make_shared<GradientFill>(std::move(fill));
    push(std::move(c));
}

void Graphics::beginBitmapFill(std::shared_ptr<BitmapData> bitmap, std::optional<Matrix> matrix,
                               bool repeat, bool smooth) {
    Cmd c = cmd(Op::BitmapFill);
    // The command shares the bitmap and does not copy its pixels, so a replay shows what the
    // bitmap holds at that moment, and it may have been disposed by then.
    c.bitmap = std::move(bitmap);
    c.m = matrix.value_or(Matrix{});
    c.repeat = repeat;
    c.smooth = smooth;
    push(std::move(c));
}

void Graphics::endFill() {
    push(cmd(Op::EndFill));
}

void Graphics::lineStyle(double thickness, std::uint32_t color, double alpha) {
    Cmd c = cmd(Op::Line, {thickness, alpha});
    c.color = color;
    push(std::move(c));
}

void Graphics::moveTo(double x, double y) {
    push(cmd(Op::Move, {x, y}));
}

void Graphics::lineTo(double x, double y) {
    push(cmd(Op::LineTo, {x, y}));
}

void Graphics::curveTo(double cx, double cy, double x, double y) {
    push(cmd(Op::Curve, {cx, cy, x, y}));
}

void Graphics::cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    push(cmd(Op::Cubic, {c1x, c1y, c2x, c2y, x, y}));
}

void Graphics::drawRect(double x, double y, double w, double h) {
    push(cmd(Op::Rect, {x, y, w, h}));
}

void Graphics::drawRoundRect(double x, double y, double w, double h, double ew, double eh) {
    // A negative eh means round corners alike in both directions: ew = 20 with eh = -1 records 20
    // and 20.
    push(cmd(Op::RoundRect, {x, y, w, h, ew, eh < 0 ? ew : eh}));
}

void Graphics::drawCircle(double x, double y, double r) {
    drawEllipse(x - r, y - r, 2 * r, 2 * r);
}

void Graphics::drawEllipse(double x, double y, double w, double h) {
    push(cmd(Op::Ellipse, {x, y, w, h}));
}

Rectangle Graphics::bounds() const {
    if (bounds_)
        return *bounds_;
    Rectangle r;
    // Follows the list as a replay would, with half the line width in force as padding and the pen
    // in px, py. A move alone adds no extent, because nothing is drawn until a segment leaves that
    // point.
    double half = 0;
    double px = 0, py = 0;
    bool any = false;
    double l = 0, t = 0, rr = 0, b = 0;
    auto addPt = [&](double x, double y, double pad) {
        // The first point seeds all four edges; starting from zero would pull the origin into the
        // bounds of a drawing that lies elsewhere.
        if (!any) {
            l = rr = x;
            t = b = y;
            any = true;
        }
        l = std::min(l, x - pad);
        t = std::min(t, y - pad);
        rr = std::max(rr, x + pad);
        b = std::max(b, y + pad);
    };
    for (auto& c : cmds_) {
        switch (c.op) {
        case Op::Line:
            // Lines count as at least one unit wide, as they do in the hit test: thickness 4 pads
            // by 2, thickness 0 by 0.5, and a negative one by nothing.
            half = c.v[0] >= 0 ? std::max(c.v[0], 1.0) / 2 : 0;
            break;
        case Op::Move:
            px = c.v[0];
            py = c.v[1];
            break;
        case Op::LineTo:
            addPt(px, py, half);
            addPt(c.v[0], c.v[1], half);
            px = c.v[0];
            py = c.v[1];
            break;
        case Op::Curve:
            addPt(px, py, half);
            // The control point is included instead of solving for the curve's extremes. A curve
            // stays within the hull of its points, so the box may be too large but does not cut it
            // off.
            addPt(c.v[0], c.v[1], half);
            addPt(c.v[2], c.v[3], half);
            px = c.v[2];
            py = c.v[3];
            break;
        case Op::Cubic:
            addPt(px, py, half);
            addPt(c.v[0], c.v[1], half);
            addPt(c.v[2], c.v[3], half);
            addPt(c.v[4], c.v[5], half);
            px = c.v[4];
            py = c.v[5];
            break;
        case Op::Rect:
        case Op::RoundRect:
        case Op::Ellipse:
            addPt(c.v[0], c.v[1], half);
            // Two opposite corners are enough, and a negative size works too: x = 10 with w = -4
            // covers 6 to 10.
            addPt(c.v[0] + c.v[2], c.v[1] + c.v[3], half);
            break;
        default:
            break;
        }
    }
    if (any)
        r = {l, t, rr - l, b - t};
    bounds_ = r;
    return r;
}

// One pass over the commands, drawing them (or testing a point against them) through Cairo. The
// fill and the line in force and the pen live here, on the caller's stack: a pass allocates
// nothing of its own.
struct Graphics::Replay {
    enum class FillKind { None, Solid, Gradient, Bitmap };

    cairo_t* cr;
    bool forHit;
    Point hit;
    // Null while drawing; it is written to only when forHit is set.
    bool* hitResult;
    double alpha;
    FillKind fill = FillKind::None;
    // Points into the command list being walked, as line does, so the list must not change during
    // a pass.
    const Cmd* fillCmd = nullptr;
    const Cmd* line = nullptr;
    double px = 0, py = 0; // the pen
    bool started = false;  // whether the path has a current point

    void run(const std::vector<Cmd>& cmds) {
        cairo_new_path(cr);
        // Shapes that overlap within one fill cut holes: a rectangle inside another leaves the
        // inner one empty. The hit test follows the same rule.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        for (const Cmd& c : cmds)
            command(c);
        // Draws what follows the last fill command, so a drawing needs no closing endFill.
        flush();
    }

    void command(const Cmd& c) {
        switch (c.op) {
        case Op::Fill:
            return startFill(FillKind::Solid, &c);
        case Op::Gradient:
            return startFill(FillKind::Gradient, &c);
        case Op::BitmapFill:
            return startFill(FillKind::Bitmap, &c);
        case Op::EndFill:
            return startFill(FillKind::None, nullptr);
        case Op::Line:
            return setLine(c);
        default:
            return addToPath(c);
        }
    }

    // A new fill: what was gathered so far is drawn with the old one.
    void startFill(FillKind kind, const Cmd* c) {
        // Must come before the new fill is stored, because flush paints with the fields as they
        // stand.
        flush();
        fill = kind;
        fillCmd = c;
    }

    // A new line style: what was drawn so far keeps the old one.
    void setLine(const Cmd& c) {
        if (fill == FillKind::None) {
            strokeCurrent();
            cairo_new_path(cr);
            // Emptying the path also loses Cairo's current point, so the next segment would have
            // nowhere to start without this move.
            if (started)
                cairo_move_to(cr, px, py);
        }
        line = &c;
    }

    // A segment joins the path from the pen (a move first when the path has no point yet).
    void fromPen() {
        if (!started)
            cairo_move_to(cr, px, py);
        started = true;
    }
    void penAt(double x, double y) {
        px = x;
        py = y;
    }

    void addToPath(const Cmd& c) {
        const double* v = c.v;
        switch (c.op) {
        case Op::Move:
            penAt(v[0], v[1]);
            cairo_move_to(cr, px, py);
            started = true;
            break;
        case Op::LineTo:
            fromPen();
            cairo_line_to(cr, v[0], v[1]);
            penAt(v[0], v[1]);
            break;
        case Op::Curve: {
            fromPen();
            // Quadratic to cubic.
            double c1x = px + 2.0 / 3 * (v[0] - px), c1y = py + 2.0 / 3 * (v[1] - py);
            // From pen (0, 0) with control (30, 60) and end (60, 0), the cubic's control points
            // are (20, 40) and (40, 40). The pen moves only afterwards, since the first of them is
            // measured from its old place.
            double c2x = v[2] + 2.0 / 3 * (v[0] - v[2]), c2y = v[3] + 2.0 / 3 * (v[1] - v[3]);
            cairo_curve_to(cr, c1x, c1y, c2x, c2y, v[2], v[3]);
            penAt(v[2], v[3]);
            break;
        }
        case Op::Cubic:
            fromPen();
            cairo_curve_to(cr, v[0], v[1], v[2], v[3], v[4], v[5]);
            penAt(v[4], v[5]);
            break;
        case Op::Rect:
            cairo_rectangle(cr, v[0], v[1], v[2], v[3]);
            penAt(v[0], v[1]);
            break;
        case Op::RoundRect:
            roundRectPath(cr, v[0], v[1], v[2], v[3], v[4], v[5]);
            penAt(v[0], v[1]);
            break;
        case Op::Ellipse:
            ellipsePath(cr, v[0], v[1], v[2], v[3]);
            // The arc starts and ends at angle 0, the middle of the right edge, so the pen is left
            // there.
            penAt(v[0] + v[2], v[1] + v[3] / 2);
            break;
        default:
            break;
        }
    }

    // Fill everything gathered, then stroke it with the line style in force.
    void flush() {
        if (fill != FillKind::None)
            fillCurrent();
        strokeCurrent();
        cairo_new_path(cr);
        started = false;
    }

    void fillCurrent() {
        if (forHit) {
            // Tests geometry alone, so a fully transparent fill still counts. The result is only
            // ever set to true, which keeps a hit found in an earlier fill.
            if (cairo_in_fill(cr, hit.x, hit.y))
                *hitResult = true;
            return;
        }
        setFillSource();
        // Solid and gradient sources already carry the opacity in their colours. A bitmap source
        // does not, so it is painted through the path as a clip, with the opacity applied to the
        // paint.
        if (fill == FillKind::Bitmap && alpha < 1) {
            // The path is not part of the saved state, so it survives for the stroke.
            cairo_save(cr);
            cairo_clip_preserve(cr);
            cairo_paint_with_alpha(cr, alpha);
            cairo_restore(cr);
        } else {
            cairo_fill_preserve(cr);
        }
    }

    void strokeCurrent() {
        if (!line || line->v[0] < 0)
            return;
        if (forHit) {
            // The same one-unit minimum as in bounds, so that thin lines can be hit.
            cairo_set_line_width(cr, std::max(line->v[0], 1.0));
            if (cairo_in_stroke(cr, hit.x, hit.y))
                *hitResult = true;
            return;
        }
        cairo_set_source_rgba(cr, rgb(line->color, 16), rgb(line->color, 8), rgb(line->color, 0),
                              line->v[1] * alpha);
        // Zero thickness is a hairline, one device pixel wide.
        double w = line->v[0];
        if (w == 0) {
            // Measures one device pixel in user units: at a scale of 2 the length is 0.5. The
            // hypotenuse keeps it right under rotation.
            double dx = 1, dy = 0;
            cairo_device_to_user_distance(cr, &dx, &dy);
            w = std::hypot(dx, dy);
        }
        cairo_set_line_width(cr, w);
        // Round joins and caps reach no more than half the width past the path, which is the
        // padding bounds allows; mitred corners could reach further.
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke_preserve(cr);
    }

    void setFillSource() const {
        switch (fill) {
        case FillKind::Solid:
            cairo_set_source_rgba(cr, rgb(fillCmd->color, 16), rgb(fillCmd->color, 8),
                                  rgb(fillCmd->color, 0), fillCmd->v[0] * alpha);
            break;
        case FillKind::Gradient:
            setGradientSource(*fillCmd->gradient);
            break;
        case FillKind::Bitmap:
            setBitmapSource(*fillCmd);
            break;
        case FillKind::None:
            break;
        }
    }

    static void setPatternMatrix(cairo_pattern_t* pat, const Matrix& m) {
        cairo_matrix_t cm;
        // A Cairo pattern matrix leads from user space to pattern space, the opposite of m: to
        // show an image at twice its size it must scale by 0.5.
        Matrix inv = m.inverted();
        cairo_matrix_init(&cm, inv.a, inv.b, inv.c, inv.d, inv.tx, inv.ty);
        cairo_pattern_set_matrix(pat, &cm);
    }

    void setGradientSource(const GradientFill& g) const {
        PatternPtr pat(g.type == GradientType::Linear
                           ? cairo_pattern_create_linear(-819.2, 0, 819.2, 0)
                           : cairo_pattern_create_radial(0, 0, 0, 0, 0, 819.2));
        // Lists of unequal length are cut to the shortest, so three colours with two ratios give
        // two stops.
        std::size_t n = std::min({g.colors.size(), g.alphas.size(), g.ratios.size()});
        for (std::size_t i = 0; i < n; ++i)
            cairo_pattern_add_color_stop_rgba(pat.get(), g.ratios[i] / 255.0, rgb(g.colors[i], 16),
                                              rgb(g.colors[i], 8), rgb(g.colors[i], 0),
                                              g.alphas[i] * alpha);
        setPatternMatrix(pat.get(), g.matrix);
        cairo_pattern_set_extend(pat.get(), CAIRO_EXTEND_PAD);
        // The context takes its own reference to the pattern, so pat may let go of its own at the
        // end of the scope.
        cairo_set_source(cr, pat.get());
    }

    void setBitmapSource(const Cmd& c) const {
        if (!c.bitmap || c.bitmap->disposed()) {
            // A transparent source replaces whatever colour was set before, which would otherwise
            // be used for this fill.
            cairo_set_source_rgba(cr, 0, 0, 0, 0);
            return;
        }
        PatternPtr pat(cairo_pattern_create_for_surface(c.bitmap->surface()));
        setPatternMatrix(pat.get(), c.m);
        cairo_pattern_set_extend(pat.get(), c.repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_NONE);
        cairo_pattern_set_filter(pat.get(), c.smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_set_source(cr, pat.get());
    }
};

void Graphics::replay(cairo_t* cr, bool forHit, Point hit, bool* hitResult, double alpha) const {
    Replay{cr, forHit, hit, hitResult, alpha}.run(cmds_);
}

void Graphics::draw(cairo_t* cr, double alpha) const {
    if (cmds_.empty() || alpha <= 0)
        return;
    // Keeps the source, line settings and fill rule of the pass from leaking to the caller. The
    // path is not covered by this: any path the caller had begun is dropped.
    cairo_save(cr);
    replay(cr, false, {}, nullptr, std::min(alpha, 1.0));
    cairo_restore(cr);
}

bool Graphics::hitTest(Point p) const {
    if (cmds_.empty() || !bounds().contains(p.x, p.y)) {
        // Strokes may reach slightly past the bounds of thin shapes; bounds include half lines.
        return false;
    }
    // One pixel is enough, because Cairo's fill and stroke tests ignore the surface size and
    // nothing is painted. The new context has no transform, so p is compared in the space the
    // commands were recorded in.
    SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1));
    CairoPtr cr(cairo_create(s.get()));
    bool result = false;
    replay(cr.get(), true, p, &result, 1.0);
    return result;
}

} // namespace engine
