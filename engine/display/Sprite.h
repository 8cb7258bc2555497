#pragma once
// A container with its own vector graphics, drawn below its children.
#include "engine/display/DisplayContainer.h"
#include "engine/display/Graphics.h"

namespace engine {

class Sprite : public DisplayContainer {
public:
    Sprite() : graphics_(this) {}
    Graphics& graphics() { return graphics_; }
    const Graphics& graphics() const { return graphics_; }
    Rectangle contentBounds() const override { return graphics_.bounds(); }
    void drawContent(cairo_t* cr) const override { graphics_.draw(cr); }
    void drawContentWithAlpha(cairo_t* cr, double alpha) const override {
        graphics_.draw(cr, alpha);
    }
    bool hitTestContent(Point local, bool shapeFlag) const override;

    bool buttonMode() const { return buttonMode_; }
    void setButtonMode(bool v) { buttonMode_ = v; }
    // Another object whose shape stands in for this sprite's in mouse tests.
    std::shared_ptr<DisplayObject> hitArea() const { return hitArea_.lock(); }
    void setHitArea(const std::shared_ptr<DisplayObject>& a) { hitArea_ = a; }

private:
    Graphics graphics_;
    bool buttonMode_ = false;
    std::weak_ptr<DisplayObject> hitArea_;
};

} // namespace engine
