/*
 * Binds the cool-down clock's skin to its one text and empties that text, so the skin's own
 * content is not shown before the first number.
 */
#include "mygame/vc/controlpanel/view/CdTimeUI.h"

#include "common/view/FF.h"

namespace mygame {

void CdTimeUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SKIN});
    MKIT_TEXT(t, CdTimeUI, text_cd, mkit::TextKind::Label, true);
}

CdTimeUI::CdTimeUI() : UIComponent(common::FF::getMC(SKIN)) {}

void CdTimeUI::onSkinComplete() {
    for (auto* t : {&text_cd})
        if (*t)
            (*t)->setText("");
}

} // namespace mygame
