#include "mygame/vc/worldmap/WorldMapStartCommand.h"

#include "engine/app/Context.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/vc/worldmap/view/WorldMapMediator.h"
#include "mygame/vc/worldmap/view/WorldMapView.h"

namespace mygame {

void WorldMapStartCommand::execute() {
    mkit::CT::trace("WorldMapStartCommand");
    context().mediatorMap()->mapView<WorldMapView, WorldMapMediator>();
}

} // namespace mygame
