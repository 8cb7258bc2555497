/*
 * Only registers mappings and creates nothing itself: three ground views are paired with their
 * mediators, and the log-in events with the command that brings the ground in.
 */
#include "mygame/vc/ground/GroundStartCommand.h"

#include "engine/app/Context.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/vc/events/LoginEvent.h"
#include "mygame/vc/ground/character/CharacterMediator.h"
#include "mygame/vc/ground/character/CharacterView.h"
#include "mygame/vc/ground/controller/GroundJoinCommand.h"
#include "mygame/vc/ground/view/GroundMediator.h"
#include "mygame/vc/ground/view/GroundView.h"
#include "mygame/vc/ground/view/MapButton.h"
#include "mygame/vc/ground/view/MapButtonMediator.h"

namespace mygame {

void GroundStartCommand::execute() {
    mkit::CT::trace("GroundStartCommand");
    auto& c = context();
    c.mediatorMap()->mapView<GroundView, GroundMediator>();
    c.mediatorMap()->mapView<CharacterView, CharacterMediator>();
    c.mediatorMap()->mapView<MapButton, MapButtonMediator>();
    // The same command is mapped to both log-in stages, so it runs when the login screen starts to
    // fade and again when the fade has ended.
    c.commandMap()->mapEvent<GroundJoinCommand, LoginEvent>(LoginEvent::LOGIN_LEAVING);
    c.commandMap()->mapEvent<GroundJoinCommand, LoginEvent>(LoginEvent::LOGIN_SUCCESS);
}

} // namespace mygame
