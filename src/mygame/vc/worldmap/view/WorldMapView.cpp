/*
 * Builds the window and shifts it back by half its size: 600 by 400 goes to -300, -200.
 */
#include "mygame/vc/worldmap/view/WorldMapView.h"

#include "common/view/FF.h"

namespace mygame {

void WorldMapView::initialize() {
    ui = engine::make<WorldMapUI>(common::FF::getMC(WorldMapUI::SYMBOL));
    ui->setPosition(-ui->width() / 2, -ui->height() / 2);
    addChild(ui);
}

} // namespace mygame
