/*
 * Passes each message to the wrapped panels, then to onMessage.
 */
#include "BotPanels.h"

namespace bot {

void BotPanels::message(const std::string& title, const std::string& text) {
    inner_->message(title, text);
    if (onMessage)
        onMessage(title, text);
}

} // namespace bot
