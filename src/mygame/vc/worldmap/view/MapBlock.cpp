/*
 * Combines a site's data with its picture and ties its tip to its time on the stage: registered on
 * entering, removed on leaving.
 */
#include "mygame/vc/worldmap/view/MapBlock.h"

#include "common/view/tip/TipDriver.h"
#include "mkit/utils/core/SingletonPool.h"
#include "mygame/vc/worldmap/view/MapTip.h"

namespace mygame {

void MapBlock::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
}

MapBlock::MapBlock(std::shared_ptr<MapVo> vo) : vo(std::move(vo)) {}

void MapBlock::initialize() {
    UIComponent::initialize();
    ui = engine::make<MapBlockUI>();
    addChild(ui);
}

void MapBlock::onAddToStage() {
    auto self = std::static_pointer_cast<MapBlock>(shared_from_this());
    // The tip comes from the pool and is shared between blocks, so the block's own vo is
    // registered along with it to tell the tip what to show.
    common::TipDriver::getInstance()->regist(self, mkit::SPP::get<MapTip>(), vo,
                                             common::TipDirectionType::LEFT_UP_HALF);
}

void MapBlock::onRemoveFromStage() {
    common::TipDriver::getInstance()->remove(
        std::static_pointer_cast<MapBlock>(shared_from_this()));
}

} // namespace mygame
