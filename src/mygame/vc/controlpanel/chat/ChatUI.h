#pragma once
// The chat panel's look ("skin.ground.ChatPanel"): the log, the input line (at most 190
// characters) and the send button.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"
#include "mkit/ui/controls/MoButton.h"
#include "mkit/ui/controls/MoChatTextField.h"

namespace mygame {

class ChatUI : public mkit::UIComponent {
    MKIT_COMPONENT(ChatUI)
public:
    static constexpr const char* SKIN = "skin.ground.ChatPanel";
    static constexpr int INPUT_CHARS = 190;
    ChatUI();

    std::shared_ptr<mkit::MoChatTextField> text_chat;
    std::shared_ptr<engine::TextField> text_input;
    std::shared_ptr<mkit::MoButton> btn_send;

protected:
    void onSkinComplete() override;
};

} // namespace mygame
