#pragma once
// An edge button learns of a map that appears at its site and takes the move look.
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"
#include "mygame/model/map/event/MapDataEvent.h"

namespace mygame {

class MapButtonMediator : public engine::app::Mediator {
public:
    void onRegister() override;

private:
    void onStatusChange(MapDataEvent& e);
};

} // namespace mygame
