/*
 * Holds the typed parts of the character panel's skin, which CharPanelView fills with a user's
 * record. The inherited constructors leave it to the creator to supply the skin, so the creator
 * has to fetch the clip named by SYMBOL.
 */
#pragma once
// The character panel's window ("skin.charpanel.CharPanel").
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"
#include "mkit/ui/containers/MoImgContainer.h"
#include "mkit/ui/controls/MoBar.h"
#include "mkit/ui/controls/MoButton.h"
#include "mkit/ui/controls/MoNumStepper.h"
#include "mygame/ui/FloatButton.h"

namespace mygame {

class CharPanelUI : public mkit::UIComponent {
    MKIT_COMPONENT(CharPanelUI)
public:
    static constexpr const char* SYMBOL = "skin.charpanel.CharPanel";
    using UIComponent::UIComponent;

    // The names match the MKIT_TEXT and MKIT_PART entries in describeParts; a field added here
    // stays null until it gets an entry there.
    std::shared_ptr<engine::TextField> text_name, text_level, text_rank, text_point, text_ad,
        text_ap, text_def, text_dex, text_hp, text_info;
    std::shared_ptr<mkit::MoNumStepper> stepper_ad, stepper_ap, stepper_def, stepper_dex;
    std::shared_ptr<mkit::MoBar> bar_exp;
    std::shared_ptr<mkit::MoImgContainer> container_img;
    std::shared_ptr<FloatButton> btn_close, btn_saveInfo;
    std::shared_ptr<mkit::MoButton> btn_levelUp, btn_addPoint;
    // Typed as the general display object because the skin may supply a plain bitmap or something
    // interactive; CharPanelView tells the two apart when it attaches the hints.
    std::shared_ptr<engine::DisplayObject> img_ad, img_ap, img_def, img_dex, img_hp;

    // The four steppers in the order ad, ap, def, dex (those the skin has).
    std::vector<std::shared_ptr<mkit::MoNumStepper>> steppers() const;

protected:
    void onSkinComplete() override;
};

} // namespace mygame
