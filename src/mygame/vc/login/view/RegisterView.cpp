/*
 * Creates the registration UI and adds it at minus half its size.
 */
#include "mygame/vc/login/view/RegisterView.h"

namespace mygame {

void RegisterView::initialize() {
    ui = engine::make<RegisterUI>();
    ui->setPosition(-ui->width() / 2, -ui->height() / 2);
    addChild(ui);
}

} // namespace mygame
