/*
 * Names the chat panel and gives it its skin; ChatTextFieldMediator does the rest.
 */
#include "mygame/vc/controlpanel/chat/ChatTextField.h"

namespace mygame {

void ChatTextField::initialize() {
    setName("ChatTextField");
    ui = engine::make<ChatUI>();
    addChild(ui);
}

} // namespace mygame
