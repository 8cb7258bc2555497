#pragma once
// The button at the middle of an edge of the ground, leading to the neighbouring site: the create
// look where that site has no map yet, the move look with the map's name where it has one.
#include "engine/text/TextField.h"
#include "mkit/ui/controls/MoButton.h"
#include "mygame/model/map/vo/MapVo.h"

#include <memory>
#include <string>

namespace mygame {

class MapButton : public mkit::MoButton {
    MKIT_COMPONENT(MapButton)
public:
    static constexpr const char* CREATE_SKIN = "skin.ground.CreateMap";
    static constexpr const char* MOVE_SKIN = "skin.ground.MoveMap";

    explicit MapButton(std::shared_ptr<MapVo> mapVo = nullptr, std::string site = "0,0");
    void initialize();

    // Sets the map of the target site (or none) and the matching look.
    void importMapVo(const std::shared_ptr<MapVo>& mapVo);

    std::string targetSite;
    std::shared_ptr<MapVo> mapVo;
    std::shared_ptr<engine::TextField> text_mapName;

private:
    std::string look_;
};

} // namespace mygame
