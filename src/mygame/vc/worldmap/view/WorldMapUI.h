#pragma once
// The world map window ("skin.worldmap.WorldMap"): the drawing area, the count of known maps and
// the OK button.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"
#include "mygame/ui/FloatButton.h"

namespace mygame {

class WorldMapUI : public mkit::UIComponent {
    MKIT_COMPONENT(WorldMapUI)
public:
    static constexpr const char* SYMBOL = "skin.worldmap.WorldMap";
    using UIComponent::UIComponent;

    std::shared_ptr<mkit::UIComponent> container_map;
    std::shared_ptr<engine::TextField> text_total;
    std::shared_ptr<FloatButton> btn_yes;

protected:
    void onSkinComplete() override;
};

} // namespace mygame
