/*
 * Renders the skin once into a bitmap and shows a Scale9Grid of it in the skin's place. setSkin()
 * works out the fixed borders, and the size methods add or subtract them; while there is no grid
 * they fall back to UIComponent.
 */
#include "mkit/ui/controls/Mo9Grid.h"

#include "engine/display/Clip.h"
#include "mkit/utils/debug/CT.h"

#include <cmath>

namespace mkit {

void Mo9Grid::describeParts(PartTable& t) {
    UIComponent::describeParts(t);
}

Mo9Grid::Mo9Grid(std::shared_ptr<engine::DisplayObject> skin, bool autoSize, double w, double h)
    : UIComponent(std::move(skin), autoSize, w, h) {}

void Mo9Grid::setSkin(std::shared_ptr<engine::DisplayObject> skin) {
    if (grid_) {
        removeChild(grid_);
        grid_.reset();
    }
    if (!skin) {
        UIComponent::setSkin(nullptr);
        return;
    }
    // Read before the scale is reset: a symbol 100 wide placed at scale 2 is drawn 100 wide, then
    // its grid is stretched to 200.
    double placedW = skin->width(), placedH = skin->height();
    skin->setScaleX(1);
    skin->setScaleY(1);
    double W = std::ceil(skin->width()), H = std::ceil(skin->height());
    auto* clip = dynamic_cast<engine::Clip*>(skin.get());
    if (clip && clip->scale9Grid()) {
        rect_ = *clip->scale9Grid();
    } else {
        rect_ = {0, 0, W, H};
        CT::trace("皮肤没有九宫格", clip ? clip->symbolName() : skin->name());
    }
    std::shared_ptr<engine::BitmapData> picture;
    // An empty skin measures 0, so the grid is made with a null picture.
    if (W >= 1 && H >= 1) {
        picture =
            engine::BitmapData::create(static_cast<int>(W), static_cast<int>(H), true, 0x00ffffff);
        picture->draw(*skin);
    }
    grid_ = engine::make<Scale9Grid>(picture, rect_, false);
    UIComponent::setSkin(skin);
    // With W 100 and an inner width of 60 the border is 40: setWidth(200) makes the grid 240 wide,
    // and width() returns 200.
    borderW_ = W - rect_.width;
    borderH_ = H - rect_.height;
    // The base has just added the skin as a child; the grid replaces it on display.
    removeChild(skin);
    grid_->setWidth(placedW);
    grid_->setHeight(placedH);
    addChild(grid_);
}

double Mo9Grid::width() const {
    return grid_ ? grid_->width() - borderW_ : UIComponent::width();
}

double Mo9Grid::height() const {
    return grid_ ? grid_->height() - borderH_ : UIComponent::height();
}

void Mo9Grid::setWidth(double w) {
    if (grid_)
        grid_->setWidth(w + borderW_);
    else
        UIComponent::setWidth(w);
}

void Mo9Grid::setHeight(double h) {
    if (grid_)
        grid_->setHeight(h + borderH_);
    else
        UIComponent::setHeight(h);
}

} // namespace mkit
