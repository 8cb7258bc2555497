#include "mygame/vc/ground/view/MapButton.h"

#include "common/view/FF.h"

namespace mygame {

void MapButton::describeParts(mkit::PartTable& t) {
    MoButton::describeParts(t);
    t.symbols({CREATE_SKIN, MOVE_SKIN});
    MKIT_TEXT(t, MapButton, text_mapName, mkit::TextKind::Label);
}

MapButton::MapButton(std::shared_ptr<MapVo> map, std::string site)
    : targetSite(std::move(site)), mapVo(std::move(map)) {}

void MapButton::initialize() {
    MoButton::initialize();
    setName("MapButton");
    importMapVo(mapVo);
}

void MapButton::importMapVo(const std::shared_ptr<MapVo>& map) {
    mapVo = map;
    const char* look = map ? MOVE_SKIN : CREATE_SKIN;
    if (look_ != look) {
        look_ = look;
        // A new look brings its own background and captions: the parts of the old one go with it.
        mc_bg.reset();
        text_text.reset();
        img_selected.reset();
        text_mapName.reset();
        setSkin(common::FF::getMC(look));
    }
    if (text_mapName)
        text_mapName->setText(map ? map->name : std::string());
}

} // namespace mygame
