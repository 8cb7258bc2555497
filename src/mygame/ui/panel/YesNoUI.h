#pragma once
// The look of the message panel over "skin.panel.YesNo": a title, a message, OK and Cancel.
// When the skin is complete the title and the message are empty and the buttons carry their
// captions.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"
#include "mygame/ui/FloatButton.h"

namespace mygame {

class YesNoUI : public mkit::UIComponent {
    MKIT_COMPONENT(YesNoUI)
public:
    static constexpr const char* SYMBOL = "skin.panel.YesNo";

    explicit YesNoUI(std::shared_ptr<engine::DisplayObject> skin = nullptr);

    std::shared_ptr<engine::TextField> text_title;
    std::shared_ptr<engine::TextField> text_content;
    std::shared_ptr<FloatButton> btn_yes;
    std::shared_ptr<FloatButton> btn_no;

protected:
    void onSkinComplete() override;
};

} // namespace mygame
