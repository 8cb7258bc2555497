#pragma once
// A picture drawn by nine-slice scaling at any size: two vertical and two horizontal lines (the
// grid rectangle, the centre cell, in source pixels) cut it into nine cells; the corners keep
// their size, the edge cells stretch along their edge and the centre both ways. The picture is
// not repeated, and smoothed only when asked.
//
// Empty (nothing drawn, 0 x 0) until its first size. A size smaller than the two fixed borders
// together leaves the middle cells of that direction out (they would have a negative size); the
// corners are still drawn at their size. Source cells of zero size draw nothing.
#include "engine/core/Geometry.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Shape.h"
#include "mkit/interfaces/IDispose.h"

#include <memory>

namespace mkit {

class Scale9Grid : public engine::Shape, public IDispose {
public:
    // `grid` as x, y, width, height: left = x, top = y, right = x + width, bottom = y + height.
    Scale9Grid(std::shared_ptr<engine::BitmapData> source, engine::Rectangle grid,
               bool smooth = false);

    // Redraws at w x h, unless the drawing is that size already.
    void setSize(double w, double h);
    void setWidth(double w) override;
    void setHeight(double h) override;
    // The size of the drawing.
    double width() const { return w_; }
    double height() const { return h_; }
    const engine::Rectangle& grid() const { return grid_; }
    // Redraws made so far (tests of "no redraw when unchanged").
    int drawCount() const { return draws_; }

    // Forgets the picture and the rectangle and clears the drawing.
    void dispose() override;

private:
    void draw();

    std::shared_ptr<engine::BitmapData> source_;
    engine::Rectangle grid_;
    bool smooth_;
    double w_ = 0, h_ = 0;
    bool drawn_ = false;
    int draws_ = 0;
};

} // namespace mkit
