#include "mygame/vc/ground/character/CharacterTip.h"

namespace mygame {

void CharacterTip::initialize() {
    ensureUi();
}

void CharacterTip::ensureUi() {
    if (ui)
        return;
    ui = engine::make<CharacterTipUI>();
    addChild(ui);
}

void CharacterTip::importData(mkit::AnyValue data) {
    ensureUi();
    BaseTip::importData(data);
    ui->setData(std::move(data));
}

void CharacterTip::resetData() {
    BaseTip::resetData();
    if (ui)
        ui->reset();
}

double CharacterTip::tipWidth() const {
    return ui ? ui->width() : 0;
}

double CharacterTip::tipHeight() const {
    return ui ? ui->height() : 0;
}

} // namespace mygame
