#pragma once
// The fight panel's window ("skin.fight.Fight"): the two cards, the OK button and the outcome.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"
#include "mygame/ui/FloatButton.h"
#include "mygame/vc/fight/view/card/FightCardUI.h"

namespace mygame {

class FightUI : public mkit::UIComponent {
    MKIT_COMPONENT(FightUI)
public:
    static constexpr const char* SYMBOL = "skin.fight.Fight";
    using UIComponent::UIComponent;

    std::shared_ptr<FightCardUI> card_a, card_b;
    std::shared_ptr<FloatButton> btn_close;
    std::shared_ptr<engine::TextField> text_msg;

protected:
    void onSkinComplete() override;
};

} // namespace mygame
