#pragma once
// The look "skin.ground.MapInfo"; its texts are emptied when the skin is complete.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"

namespace mygame {

class MapInfoUI : public mkit::UIComponent {
    MKIT_COMPONENT(MapInfoUI)
public:
    static constexpr const char* SKIN = "skin.ground.MapInfo";
    MapInfoUI();

    std::shared_ptr<engine::TextField> text_name;
    std::shared_ptr<engine::TextField> text_site;
    std::shared_ptr<engine::TextField> text_info;

protected:
    void onSkinComplete() override;
};

} // namespace mygame
