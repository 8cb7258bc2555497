#pragma once
// Plain 2D geometry used by the display tree: points, rectangles and affine matrices.
#include <algorithm>
#include <cmath>

namespace engine {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Rectangle {
    double x = 0, y = 0, width = 0, height = 0;

    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    // A NaN side counts as empty, so that no caller turns it into a pixel count.
    bool isEmpty() const { return !(width > 0 && height > 0); }
    bool contains(double px, double py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    bool intersects(const Rectangle& o) const {
        return !isEmpty() && !o.isEmpty() && o.x < right() && o.right() > x && o.y < bottom() &&
               o.bottom() > y;
    }
    Rectangle intersection(const Rectangle& o) const {
        if (isEmpty() || o.isEmpty())
            return {};
        double l = std::max(x, o.x), t = std::max(y, o.y);
        double r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        if (!(r > l && b > t))
            return {}; // NaN edges too
        return {l, t, r - l, b - t};
    }
    // Union that treats an empty rectangle as "nothing".
    Rectangle united(const Rectangle& o) const {
        if (isEmpty())
            return o;
        if (o.isEmpty())
            return *this;
        double l = std::min(x, o.x), t = std::min(y, o.y);
        double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
        return {l, t, r - l, b - t};
    }
    Rectangle inflated(double dx, double dy) const {
        return {x - dx, y - dy, width + 2 * dx, height + 2 * dy};
    }
    // Smallest rectangle of whole pixels that covers this one.
    Rectangle pixelAligned() const {
        if (isEmpty())
            return {};
        double l = std::floor(x), t = std::floor(y);
        return {l, t, std::ceil(right()) - l, std::ceil(bottom()) - t};
    }
    bool operator==(const Rectangle&) const = default;
};

// Affine transform mapping (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this * then: first apply this, then `then`.
    Matrix concat(const Matrix& then) const {
        return {then.a * a + then.c * b,
                then.b * a + then.d * b,
                then.a * c + then.c * d,
                then.b * c + then.d * d,
                then.a * tx + then.c * ty + then.tx,
                then.b * tx + then.d * ty + then.ty};
    }
    double determinant() const { return a * d - b * c; }
    bool invertible() const { return std::abs(determinant()) > 1e-12; }
    Matrix inverted() const {
        double det = determinant();
        if (std::abs(det) < 1e-12)
            return {0, 0, 0, 0, 0, 0};
        double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    bool isTranslation() const { return a == 1 && b == 0 && c == 0 && d == 1; }
    // Axis-aligned bounds of a rectangle after this transform.
    Rectangle transformRect(const Rectangle& r) const {
        if (r.isEmpty())
            return {};
        Point p[4] = {apply({r.x, r.y}), apply({r.right(), r.y}), apply({r.x, r.bottom()}),
                      apply({r.right(), r.bottom()})};
        double l = p[0].x, t = p[0].y, rr = p[0].x, bb = p[0].y;
        for (auto& q : p) {
            l = std::min(l, q.x);
            t = std::min(t, q.y);
            rr = std::max(rr, q.x);
            bb = std::max(bb, q.y);
        }
        return {l, t, rr - l, bb - t};
    }
    bool operator==(const Matrix&) const = default;
};

} // namespace engine
