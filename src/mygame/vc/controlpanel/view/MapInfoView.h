#pragma once
// The site caption at the top left: the map's name, "(x,y)" and "◆" with its description.
#include "mkit/display/MoSprite.h"
#include "mygame/model/map/vo/MapVo.h"
#include "mygame/vc/controlpanel/view/MapInfoUI.h"

namespace mygame {

class MapInfoView : public mkit::MoSprite {
public:
    void initialize();
    void importMapVo(const MapVo& mapVo);
    std::shared_ptr<MapInfoUI> ui;
};

} // namespace mygame
