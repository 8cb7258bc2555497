/*
 * Binds the controller bar's skin to its texts, experience bar and five buttons. It sets no
 * captions or values: ControllerView writes the user's record, and ControllerMediator attaches the
 * clicks.
 */
#include "mygame/vc/controlpanel/view/ControllerUI.h"

#include "common/view/FF.h"

namespace mygame {

// The base class adds its own entries first. A new button needs a field in the header and an entry
// here, or it stays null and the mediator skips it.
void ControllerUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SKIN});
    MKIT_TEXT(t, ControllerUI, text_name, mkit::TextKind::Label, true);
    MKIT_TEXT(t, ControllerUI, text_level, mkit::TextKind::Label, true);
    MKIT_TEXT(t, ControllerUI, text_rank, mkit::TextKind::Label, true);
    MKIT_TEXT(t, ControllerUI, text_mapPoint, mkit::TextKind::Label, true);
    MKIT_PART(t, ControllerUI, bar_exp, true);
    MKIT_PART(t, ControllerUI, btn_char, true);
    MKIT_PART(t, ControllerUI, btn_move, true);
    MKIT_PART(t, ControllerUI, btn_refresh, true);
    MKIT_PART(t, ControllerUI, btn_rank, true);
    MKIT_PART(t, ControllerUI, btn_map, true);
}

ControllerUI::ControllerUI() : UIComponent(common::FF::getMC(SKIN)) {}

} // namespace mygame
