/*
 * Connects one Graphics member to the bounds, drawing and hit-test hooks of a display object, so
 * edits made through graphics() show up in each of them.
 */
#pragma once
// A display object that only draws vector graphics.
#include "engine/display/DisplayObject.h"
#include "engine/display/Graphics.h"

namespace engine {

class Shape : public DisplayObject {
public:
    // graphics_ receives its owner while the Shape is still being constructed.
    Shape() : graphics_(this) {}
    Graphics& graphics() { return graphics_; }
    const Graphics& graphics() const { return graphics_; }
    Rectangle contentBounds() const override { return graphics_.bounds(); }
    void drawContent(cairo_t* cr) const override { graphics_.draw(cr); }
    void drawContentWithAlpha(cairo_t* cr, double alpha) const override {
        graphics_.draw(cr, alpha);
    }
    bool hitTestContent(Point local, bool shapeFlag) const override;

private:
    Graphics graphics_;
};

} // namespace engine
