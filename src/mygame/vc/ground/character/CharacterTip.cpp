#include "mygame/vc/ground/character/CharacterTip.h"

namespace mygame {

void CharacterTip::initialize() {
    ui = engine::make<CharacterTipUI>();
    addChild(ui);
}

void CharacterTip::importData(mkit::AnyValue data) {
    BaseTip::importData(data);
    ui->setData(std::move(data));
}

void CharacterTip::resetData() {
    BaseTip::resetData();
    ui->reset();
}

double CharacterTip::tipWidth() const {
    return ui->width();
}

double CharacterTip::tipHeight() const {
    return ui->height();
}

} // namespace mygame
