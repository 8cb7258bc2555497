/*
 * Hears each MAP_STATUS_CHANGE and passes the map to its button only when the map's site() equals
 * the button's targetSite; an event without a map is ignored.
 */
#include "mygame/vc/ground/view/MapButtonMediator.h"

#include "mygame/vc/ground/view/MapButton.h"

namespace mygame {

void MapButtonMediator::onRegister() {
    addContextListener<MapDataEvent>(MapDataEvent::MAP_STATUS_CHANGE,
                                     engine::bind(this, &MapButtonMediator::onStatusChange));
}

void MapButtonMediator::onStatusChange(MapDataEvent& e) {
    auto button = view<MapButton>();
    auto map = e.mapVo();
    if (button && map && map->site() == button->targetSite)
        button->importMapVo(map);
}

} // namespace mygame
