#pragma once
// One known site on the world map. While on the stage it carries the pooled map tip, which shows
// the site, name and description of its map.
#include "mkit/ui/UIComponent.h"
#include "mygame/model/map/vo/MapVo.h"
#include "mygame/vc/worldmap/view/MapBlockUI.h"

namespace mygame {

class MapBlock : public mkit::UIComponent {
    MKIT_COMPONENT(MapBlock)
public:
    explicit MapBlock(std::shared_ptr<MapVo> vo = nullptr);
    void initialize();

    std::shared_ptr<MapVo> vo;
    std::shared_ptr<MapBlockUI> ui;

protected:
    void onAddToStage() override;
    void onRemoveFromStage() override;
};

} // namespace mygame
