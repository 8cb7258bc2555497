#pragma once
// A skinned frame that stretches by nine-slice scaling: the skin (a symbol with a scaling grid)
// is drawn once into a picture, and a Scale9Grid shows that picture at any size. Its width and
// height are those of the stretchable inner area, so a content of w x h gets its frame by
// setting the frame's width to w and height to h; the drawing is that plus the fixed borders.
//
// The skin must draw nothing at negative coordinates. A skin without a grid stretches as a whole
// (the grid is its whole picture), with a trace naming the symbol.
#include "engine/core/Geometry.h"
#include "mkit/display/Scale9Grid.h"
#include "mkit/ui/UIComponent.h"

namespace mkit {

class Mo9Grid : public UIComponent {
    MKIT_COMPONENT(Mo9Grid)
public:
    explicit Mo9Grid(std::shared_ptr<engine::DisplayObject> skin = nullptr, bool autoSize = true,
                     double w = 50, double h = 50);

    const engine::Rectangle& rect() const { return rect_; }
    const std::shared_ptr<Scale9Grid>& grid() const { return grid_; }
    double borderWidth() const { return borderW_; }
    double borderHeight() const { return borderH_; }

    void setSkin(std::shared_ptr<engine::DisplayObject> skin) override;
    // The inner area: the drawing less the borders.
    double width() const override;
    double height() const override;
    void setWidth(double w) override;
    void setHeight(double h) override;

private:
    engine::Rectangle rect_;
    std::shared_ptr<Scale9Grid> grid_;
    double borderW_ = 0, borderH_ = 0;
};

} // namespace mkit
