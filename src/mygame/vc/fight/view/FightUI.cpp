/*
 * Binds the fight window's cards, button and outcome text to the skin, then labels the button and
 * empties the text, which stays blank until the fight ends.
 */
#include "mygame/vc/fight/view/FightUI.h"

namespace mygame {

void FightUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SYMBOL});
    MKIT_PART(t, FightUI, card_a, true);
    MKIT_PART(t, FightUI, card_b, true);
    MKIT_PART(t, FightUI, btn_close, true);
    MKIT_TEXT(t, FightUI, text_msg, mkit::TextKind::Label, true);
}

void FightUI::onSkinComplete() {
    if (btn_close)
        btn_close->setText("确定");
    if (text_msg)
        text_msg->setText("");
}

} // namespace mygame
