#pragma once
// The look of one site on the world map: the skin bitmap "skin.worldmap.MapBlock" in a plain
// container. Every block looks the same.
#include "mkit/ui/UIComponent.h"

namespace mygame {

class MapBlockUI : public mkit::UIComponent {
    MKIT_COMPONENT(MapBlockUI)
public:
    static constexpr const char* SYMBOL = "skin.worldmap.MapBlock";
    MapBlockUI();
};

} // namespace mygame
