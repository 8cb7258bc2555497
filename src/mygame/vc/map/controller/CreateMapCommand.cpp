#include "mygame/vc/map/controller/CreateMapCommand.h"

#include "common/center/PopCenter.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/ui/panel/YesView.h"
#include "mygame/vc/events/MapEvent.h"
#include "mygame/vc/map/view/CreateMapView.h"

namespace mygame {

void CreateMapCommand::inject(engine::app::Injector& in) {
    mapModel_ = in.get<MapModel>();
    userModel_ = in.get<UserModel>();
}

void CreateMapCommand::execute() {
    auto me = userModel_->me();
    // The cost was compared at the edge button; here only a player without any gold is refused.
    if (!me || me->mapPoint <= 0) {
        common::PopCenter::POP(engine::make<YesView>("提示", "没有足够的金币。"));
        return;
    }
    auto map = std::make_shared<MapVo>();
    map->setSite(eventAs<MapEvent>().site());
    mapModel_->createMapVoCache = map;
    common::PopCenter::POP(engine::make<CreateMapView>());
}

} // namespace mygame
