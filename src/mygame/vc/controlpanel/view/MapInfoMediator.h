#pragma once
// Shows every site that arrives in the caption.
#include "engine/app/Mediator.h"
#include "mygame/model/map/event/MapDataEvent.h"

namespace mygame {

class MapInfoMediator : public engine::app::Mediator {
public:
    void onRegister() override;
    void onRemove() override;

private:
    void onMapUpdate(MapDataEvent& e);
    void place();
};

} // namespace mygame
