#pragma once
// The look "skin.ground.CdTime"; its texts are emptied when the skin is complete.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"

namespace mygame {

class CdTimeUI : public mkit::UIComponent {
    MKIT_COMPONENT(CdTimeUI)
public:
    static constexpr const char* SKIN = "skin.ground.CdTime";
    CdTimeUI();

    std::shared_ptr<engine::TextField> text_cd;

protected:
    void onSkinComplete() override;
};

} // namespace mygame
