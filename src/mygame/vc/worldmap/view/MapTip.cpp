#include "mygame/vc/worldmap/view/MapTip.h"

#include "common/view/FF.h"

namespace mygame {

void MapTip::build() {
    if (ui_)
        return;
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
        bg_->setWidth(ui_->width());
        bg_->setHeight(ui_->height());
        ui_->setPosition(bg_->borderWidth() / 2, bg_->borderHeight() / 2);
    }
}

} // namespace mygame
