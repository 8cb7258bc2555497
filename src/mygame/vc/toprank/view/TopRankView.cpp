/*
 * Builds the window and shifts it back by half its size: 300 by 200 goes to -150, -100.
 */
#include "mygame/vc/toprank/view/TopRankView.h"

#include "common/view/FF.h"

namespace mygame {

void TopRankView::initialize() {
    ui = engine::make<TopRankUI>(common::FF::getMC(TopRankUI::SYMBOL));
    ui->setPosition(-ui->width() / 2, -ui->height() / 2);
    addChild(ui);
}

} // namespace mygame
