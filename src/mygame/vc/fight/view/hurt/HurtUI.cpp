/*
 * Builds a damage number from the given symbol and writes its text. The number ignores the mouse,
 * so while it flies over the panel it takes no clicks meant for what lies beneath.
 */
#include "mygame/vc/fight/view/hurt/HurtUI.h"

#include "common/view/FF.h"

namespace mygame {

void HurtUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({RED, BLUE});
    MKIT_TEXT(t, HurtUI, text_hp, mkit::TextKind::Label, true);
}

std::shared_ptr<HurtUI> HurtUI::create(const char* symbol, const std::string& text) {
    auto hurt = engine::make<HurtUI>(common::FF::getMC(symbol, true));
    if (hurt->text_hp)
        hurt->text_hp->setText(text);
    hurt->setMouseEnabled(false);
    hurt->setMouseChildren(false);
    return hurt;
}

} // namespace mygame
