#pragma once
// One damage number of the fight panel: red for physical damage ("skin.fight.HurtRed"), blue for
// spell damage ("skin.fight.HurtBlue"), each drawn cached as a bitmap.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"

namespace mygame {

class HurtUI : public mkit::UIComponent {
    MKIT_COMPONENT(HurtUI)
public:
    static constexpr const char* RED = "skin.fight.HurtRed";
    static constexpr const char* BLUE = "skin.fight.HurtBlue";

    // A new number on a new instance of the symbol.
    static std::shared_ptr<HurtUI> create(const char* symbol, const std::string& text);
    using UIComponent::UIComponent;

    std::shared_ptr<engine::TextField> text_hp;
};

} // namespace mygame
