#pragma once
// The world map's tip ("skin.worldmap.MapTip"): "SITE:" and the site, the name, and the
// description exactly as typed (its markup characters are escaped, since the field takes HTML).
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"
#include "mkit/ui/controls/MoTextField.h"
#include "mygame/model/map/vo/MapVo.h"

namespace mygame {

class MapTipUI : public mkit::UIComponent {
    MKIT_COMPONENT(MapTipUI)
public:
    static constexpr const char* SYMBOL = "skin.worldmap.MapTip";
    using UIComponent::UIComponent;

    std::shared_ptr<engine::TextField> text_site, text_name;
    std::shared_ptr<mkit::MoTextField> text_info;

    void showMap(const MapVo& map);
};

} // namespace mygame
