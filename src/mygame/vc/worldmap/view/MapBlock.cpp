#include "mygame/vc/worldmap/view/MapBlock.h"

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

void MapBlock::onAddToStage() {}

void MapBlock::onRemoveFromStage() {}

} // namespace mygame
