/*
 * Binds the chat panel's skin to its log, input line and send button, and caps the input's length
 * when the skin is complete. The constructor fetches the skin itself, so creators pass nothing.
 */
#include "mygame/vc/controlpanel/chat/ChatUI.h"

#include "common/view/FF.h"

namespace mygame {

void ChatUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SKIN});
    MKIT_PART(t, ChatUI, text_chat, true);
    MKIT_TEXT(t, ChatUI, text_input, mkit::TextKind::Input, true);
    MKIT_PART(t, ChatUI, btn_send, true);
}

ChatUI::ChatUI() : UIComponent(common::FF::getMC(SKIN)) {}

void ChatUI::onSkinComplete() {
    if (text_input)
        text_input->setMaxChars(INPUT_CHARS);
}

} // namespace mygame
