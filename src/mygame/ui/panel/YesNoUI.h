#pragma once
// The look of the message panel over "skin.panel.YesNo": the notice panel's look (YesUI: a title,
// a message, OK) and a Cancel button. When the skin is complete the title and the message are
// empty and the buttons carry their captions.
#include "mygame/ui/panel/YesUI.h"

namespace mygame {

class YesNoUI : public YesUI {
    MKIT_COMPONENT(YesNoUI)
public:
    static constexpr const char* SYMBOL = "skin.panel.YesNo";

    explicit YesNoUI(std::shared_ptr<engine::DisplayObject> skin = nullptr);

    std::shared_ptr<FloatButton> btn_no;

protected:
    void onSkinComplete() override;
};

} // namespace mygame
