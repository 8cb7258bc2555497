/*
 * Builds the tip's display once, then on each import fills it with the map and fits the background
 * around it.
 */
#include "mygame/vc/worldmap/view/MapTip.h"

#include "common/view/FF.h"

#include <algorithm>

namespace mygame {

void MapTip::build() {
    // The pooled tip is given data again and again, so a second build must not add another set of
    // children.
    if (ui_)
        return;
    // The background is added first so that it lies beneath the text.
    if (auto skin = common::FF::getMC(BACKGROUND)) {
        bg_ = engine::make<mkit::Mo9Grid>(skin);
        addChild(bg_);
    }
    ui_ = engine::make<MapTipUI>(common::FF::getMC(MapTipUI::SYMBOL));
    addChild(ui_);
}

void MapTip::importData(mkit::AnyValue data) {
    BaseTip::importData(data);
    build();
    auto* map = data.as<std::shared_ptr<MapVo>>();
    if (map && *map)
        ui_->showMap(**map);
    if (bg_) {
        // The description's field grows with its text; the window's measure may not know yet.
        double h = ui_->height();
        // A field at y 40 with text 60 high and scale 1 needs 40 + 64 = 104; the larger of this
        // and the measured height is used.
        if (auto info = ui_->text_info; info && info->text_text)
            h = std::max(h, info->y() + (info->text_text->textHeight() + 4) * info->scaleY());
        bg_->setWidth(ui_->width());
        bg_->setHeight(h);
        ui_->setPosition(bg_->borderWidth() / 2, bg_->borderHeight() / 2);
    }
}

} // namespace mygame
