#pragma once
// Changes of the site store and the current map, on the game module's bus. Data `mapVo`.
#include "mkit/event/MoEvent.h"
#include "mygame/model/map/vo/MapVo.h"

#include <memory>

namespace mygame {

class MapDataEvent : public mkit::MoEvent {
public:
    static constexpr const char* MAP_UPDATE = "mapUpdate";
    static constexpr const char* MAP_STATUS_CHANGE = "mapStatusChange";

    MapDataEvent(std::string type, std::shared_ptr<MapVo> mapVo)
        : MoEvent(std::move(type), std::move(mapVo)) {}
    std::shared_ptr<MapVo> mapVo() const {
        auto* m = dataIf<std::shared_ptr<MapVo>>();
        return m ? *m : nullptr;
    }
};

} // namespace mygame
