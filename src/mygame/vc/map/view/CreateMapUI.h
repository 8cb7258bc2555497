#pragma once
// The map creation form ("skin.map.CreateMap"): name, description, picture address, the target
// site, the four-option music switch (values 0 to 3, the first selected) and its two buttons.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"
#include "mkit/ui/controls/MoSwitch.h"
#include "mygame/ui/FloatButton.h"

namespace mygame {

class CreateMapUI : public mkit::UIComponent {
    MKIT_COMPONENT(CreateMapUI)
public:
    static constexpr const char* SYMBOL = "skin.map.CreateMap";
    using UIComponent::UIComponent;

    std::shared_ptr<engine::TextField> text_name, text_info, text_img, text_site;
    std::shared_ptr<mkit::MoSwitch> switch_bgm;
    std::shared_ptr<FloatButton> btn_create, btn_cancel;

protected:
    void onSkinComplete() override;
};

} // namespace mygame
