/*
 * Builds the form and shifts it back by half its size: 400 by 300 goes to -200, -150.
 */
#include "mygame/vc/map/view/CreateMapView.h"

#include "common/view/FF.h"

namespace mygame {

void CreateMapView::initialize() {
    ui = engine::make<CreateMapUI>(common::FF::getMC(CreateMapUI::SYMBOL));
    ui->setPosition(-ui->width() / 2, -ui->height() / 2);
    addChild(ui);
}

} // namespace mygame
