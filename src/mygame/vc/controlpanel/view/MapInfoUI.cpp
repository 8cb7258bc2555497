/*
 * Creates the caption's skin and binds its three text fields, then blanks those that were found,
 * so no text of the skin's own shows before the first map arrives.
 */
#include "mygame/vc/controlpanel/view/MapInfoUI.h"

#include "common/view/FF.h"

namespace mygame {

void MapInfoUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SKIN});
    MKIT_TEXT(t, MapInfoUI, text_name, mkit::TextKind::Label, true);
    MKIT_TEXT(t, MapInfoUI, text_site, mkit::TextKind::Label, true);
    MKIT_TEXT(t, MapInfoUI, text_info, mkit::TextKind::Multiline, true);
}

MapInfoUI::MapInfoUI() : UIComponent(common::FF::getMC(SKIN)) {}

void MapInfoUI::onSkinComplete() {
    for (auto* t : {&text_name, &text_site, &text_info})
        if (*t)
            (*t)->setText("");
}

} // namespace mygame
