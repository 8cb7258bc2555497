/*
 * Registers the map creation screen with the context by pairing the view with its mediator and
 * START_CREATE_MAP with its command, so nothing opens until that event is dispatched.
 */
#include "mygame/vc/map/MapStartCommand.h"

#include "engine/app/Context.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/vc/events/MapEvent.h"
#include "mygame/vc/map/controller/CreateMapCommand.h"
#include "mygame/vc/map/view/CreateMapMediator.h"
#include "mygame/vc/map/view/CreateMapView.h"

namespace mygame {

void MapStartCommand::execute() {
    mkit::CT::trace("MapStartCommand");
    context().mediatorMap()->mapView<CreateMapView, CreateMapMediator>();
    context().commandMap()->mapEvent<CreateMapCommand, MapEvent>(MapEvent::START_CREATE_MAP);
}

} // namespace mygame
