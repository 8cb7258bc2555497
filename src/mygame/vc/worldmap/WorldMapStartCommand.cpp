/*
 * Pairs the world map panel with its mediator and installs the function that pops the panel up.
 * The mapping comes first, so it exists before a panel can be opened.
 */
#include "mygame/vc/worldmap/WorldMapStartCommand.h"

#include "common/center/PopCenter.h"
#include "engine/app/Context.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/vc/events/ControlPanelOpeners.h"
#include "mygame/vc/worldmap/view/WorldMapMediator.h"
#include "mygame/vc/worldmap/view/WorldMapView.h"

namespace mygame {

void WorldMapStartCommand::execute() {
    mkit::CT::trace("WorldMapStartCommand");
    context().mediatorMap()->mapView<WorldMapView, WorldMapMediator>();
    // The control bar's button pops a new panel each time.
    auto& in = *context().injector();
    // Whichever start command runs first creates the shared openers object; later ones add their
    // function to it and leave the others' in place.
    if (!in.has<ControlPanelOpeners>())
        in.mapValue<ControlPanelOpeners>(std::make_shared<ControlPanelOpeners>());
    in.get<ControlPanelOpeners>()->worldMap = [] {
        common::PopCenter::POP(engine::make<WorldMapView>());
    };
}

} // namespace mygame
