#pragma once
// The chat panel at the bottom left: the last lines of the game's log and the input line.
#include "mkit/display/MoSprite.h"
#include "mygame/vc/controlpanel/chat/ChatUI.h"

namespace mygame {

class ChatTextField : public mkit::MoSprite {
public:
    void initialize();
    std::shared_ptr<ChatUI> ui;
};

} // namespace mygame
