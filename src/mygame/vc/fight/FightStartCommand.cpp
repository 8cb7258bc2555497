/*
 * Wires up the fight feature: a confirmed challenge runs StartFightCommand, a completed fight runs
 * ShowFightCommand, and the FightView which that command pops gets a FightMediator. It only adds
 * mappings, so it has to run before the first of these events is dispatched.
 */
#include "mygame/vc/fight/FightStartCommand.h"

#include "engine/app/Context.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/model/fight/event/FightDataEvent.h"
#include "mygame/vc/events/FightEvent.h"
#include "mygame/vc/fight/controller/ShowFightCommand.h"
#include "mygame/vc/fight/controller/StartFightCommand.h"
#include "mygame/vc/fight/view/FightMediator.h"
#include "mygame/vc/fight/view/FightView.h"

namespace mygame {

void FightStartCommand::execute() {
    mkit::CT::trace("FightStartCommand");
    context().commandMap()->mapEvent<StartFightCommand, FightEvent>(FightEvent::START_FIGHT);
    context().commandMap()->mapEvent<ShowFightCommand, FightDataEvent>(
        FightDataEvent::FIGHT_COMPLETE);
    context().mediatorMap()->mapView<FightView, FightMediator>();
}

} // namespace mygame
