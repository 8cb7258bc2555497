/*
 * Fills the caption from two sources: the model's current map, read once on registration, and each
 * later map update event. Both end in importMapVo, and a null view or map leaves the caption as it
 * was.
 */
#include "mygame/vc/controlpanel/view/MapInfoMediator.h"

#include "mkit/driver/StageDriver.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/vc/controlpanel/view/MapInfoView.h"

namespace mygame {

void MapInfoMediator::inject(engine::app::Injector& in) {
    mapModel_ = in.getOrNull<MapModel>();
}

void MapInfoMediator::onRegister() {
    addContextListener<MapDataEvent>(MapDataEvent::MAP_UPDATE,
                                     engine::bind(this, &MapInfoMediator::onMapUpdate));
    mkit::StageDriver::getInstance()->regist(engine::bind(this, &MapInfoMediator::place));
    // The listener above hears later updates only, so a map that arrived earlier has to be read
    // here.
    if (auto v = view<MapInfoView>(); v && mapModel_ && mapModel_->curMap())
        v->importMapVo(*mapModel_->curMap());
}

void MapInfoMediator::onRemove() {
    mkit::StageDriver::getInstance()->remove(engine::bind(this, &MapInfoMediator::place));
}

void MapInfoMediator::onMapUpdate(MapDataEvent& e) {
    auto v = view<MapInfoView>();
    if (auto map = e.mapVo(); v && map)
        v->importMapVo(*map);
}

void MapInfoMediator::place() {
    if (auto v = view<MapInfoView>())
        v->setPosition(0, 0);
}

} // namespace mygame
