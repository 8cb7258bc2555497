#pragma once
// Shows every site that arrives in the caption, starting with the one already there when the
// caption comes (the ground asks for its site behind the fading login screen).
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"
#include "mygame/model/map/event/MapDataEvent.h"

#include <memory>

namespace mygame {

class MapModel;

class MapInfoMediator : public engine::app::Mediator {
public:
    void inject(engine::app::Injector& in);
    void onRegister() override;
    void onRemove() override;

private:
    void onMapUpdate(MapDataEvent& e);
    void place();

    std::shared_ptr<MapModel> mapModel_;
};

} // namespace mygame
