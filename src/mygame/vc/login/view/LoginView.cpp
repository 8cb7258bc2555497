/*
 * Creates the login UI and adds it at minus half its size.
 */
#include "mygame/vc/login/view/LoginView.h"

namespace mygame {

void LoginView::initialize() {
    ui = engine::make<LoginUI>();
    ui->setPosition(-ui->width() / 2, -ui->height() / 2);
    addChild(ui);
}

} // namespace mygame
