#pragma once
// The look of the message panel over "skin.panel.Yes": a title, a message and an OK button.
// When the skin is complete the title and the message are empty and the buttons carry their
// captions.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"
#include "mygame/ui/FloatButton.h"

namespace mygame {

class YesUI : public mkit::UIComponent {
    MKIT_COMPONENT(YesUI)
public:
    static constexpr const char* SYMBOL = "skin.panel.Yes";

    explicit YesUI(std::shared_ptr<engine::DisplayObject> skin = nullptr);

    std::shared_ptr<engine::TextField> text_title;
    std::shared_ptr<engine::TextField> text_content;
    std::shared_ptr<FloatButton> btn_yes;

protected:
    void onSkinComplete() override;
};

} // namespace mygame
