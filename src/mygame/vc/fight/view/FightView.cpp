/*
 * Builds the window and shifts it by half its size: 400 by 300 sits at (-200, -150).
 */
#include "mygame/vc/fight/view/FightView.h"

#include "common/view/FF.h"

namespace mygame {

void FightView::initialize() {
    ui = engine::make<FightUI>(common::FF::getMC(FightUI::SYMBOL));
    ui->setPosition(-ui->width() / 2, -ui->height() / 2);
    addChild(ui);
}

} // namespace mygame
