/*
 * Declares the window's parts and captions its button once the skin is complete; the total is left
 * for the mediator to write.
 */
#include "mygame/vc/worldmap/view/WorldMapUI.h"

namespace mygame {

void WorldMapUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SYMBOL});
    MKIT_PART(t, WorldMapUI, container_map, true);
    MKIT_TEXT(t, WorldMapUI, text_total, mkit::TextKind::Label, true);
    MKIT_PART(t, WorldMapUI, btn_yes, true);
}

void WorldMapUI::onSkinComplete() {
    if (btn_yes)
        btn_yes->setText("确定");
}

} // namespace mygame
