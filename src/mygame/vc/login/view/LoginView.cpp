/*
 * Offsets the UI by half its own size so its middle lies on the panel's origin, and moves stage
 * focus to a field, tolerating a skin that lacks one.
 */
#include "mygame/vc/login/view/LoginView.h"

#include "engine/display/Stage.h"

namespace mygame {

void LoginView::initialize() {
    ui = engine::make<LoginUI>();
    ui->setPosition(-ui->width() / 2, -ui->height() / 2);
    addChild(ui);
}

void LoginView::takeKeyboard() {
    auto st = stage();
    if (!st || !ui)
        return;
    const bool named = ui->text_username && !ui->text_username->text().empty();
    auto field = named || !ui->text_username ? ui->text_password : ui->text_username;
    if (field)
        st->setFocus(field);
}

} // namespace mygame
