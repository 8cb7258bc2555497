#pragma once
// Vector drawing recorded as commands and replayed through Cairo: solid, gradient and bitmap
// fills, line styles, straight and curved segments and the usual shapes.
#include "engine/core/Geometry.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

typedef struct _cairo cairo_t;

namespace engine {

class BitmapData;
class DisplayObject;

enum class GradientType { Linear, Radial };

struct GradientFill {
    GradientType type = GradientType::Linear;
    std::vector<std::uint32_t> colors; // 0xRRGGBB
    std::vector<double> alphas;        // 0..1
    std::vector<double> ratios;        // 0..255
    // Maps the unit gradient box (-819.2..819.2 in both axes, as in the classic runtime) into the
    // shape's space; use `box(...)` to build one from a rectangle.
    Matrix matrix;
    static Matrix box(double width, double height, double rotation = 0, double tx = 0,
                      double ty = 0);
};

struct LineStyle {
    double thickness = 1;
    std::uint32_t color = 0;
    double alpha = 1;
};

class Graphics {
public:
    explicit Graphics(DisplayObject* owner = nullptr) : owner_(owner) {}
    // The owner is the object that holds this Graphics, never the one copied from: a copy
    // belongs to nobody, and an assignment redraws the object that holds the target.
    Graphics(const Graphics& o) : cmds_(o.cmds_), bounds_(o.bounds_) {}
    Graphics& operator=(const Graphics& o);

    void clear();
    void beginFill(std::uint32_t color, double alpha = 1);
    void beginGradientFill(GradientFill fill);
    void beginBitmapFill(std::shared_ptr<BitmapData> bitmap, std::optional<Matrix> matrix = {},
                         bool repeat = true, bool smooth = false);
    void endFill();
    // A thickness below zero (or no call) means no line.
    void lineStyle(double thickness = -1, std::uint32_t color = 0, double alpha = 1);
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double cx, double cy, double x, double y); // quadratic
    void cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void drawRect(double x, double y, double w, double h);
    void drawRoundRect(double x, double y, double w, double h, double ellipseW,
                       double ellipseH = -1);
    void drawCircle(double x, double y, double r);
    void drawEllipse(double x, double y, double w, double h);

    bool empty() const { return cmds_.empty(); }
    Rectangle bounds() const;
    // Replays the drawing; `alpha` multiplies the opacity of every fill and line.
    void draw(cairo_t* cr, double alpha = 1) const;
    // Whether a point of the owner's space lies in a fill (or on a stroke).
    bool hitTest(Point p) const;

private:
    enum class Op {
        Fill,
        Gradient,
        BitmapFill,
        EndFill,
        Line,
        Move,
        LineTo,
        Curve,
        Cubic,
        Rect,
        RoundRect,
        Ellipse
    };
    struct Cmd {
        Op op = Op::EndFill;
        double v[6] = {0, 0, 0, 0, 0, 0};
        std::uint32_t color = 0;
        std::shared_ptr<GradientFill> gradient;
        std::shared_ptr<BitmapData> bitmap;
        bool repeat = true, smooth = false;
        Matrix m;
    };
    void push(Cmd c);
    // A command of the given kind with its numbers.
    static Cmd cmd(Op op, std::initializer_list<double> values = {});
    // Draws the commands, or with forHit tests `hit` against their fills and strokes.
    void replay(cairo_t* cr, bool forHit, Point hit, bool* hitResult, double alpha) const;
    struct Replay; // one pass of replay (Graphics.cpp)

    DisplayObject* owner_ = nullptr;
    std::vector<Cmd> cmds_;
    mutable std::optional<Rectangle> bounds_;
};

} // namespace engine
