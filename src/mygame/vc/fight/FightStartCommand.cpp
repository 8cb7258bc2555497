#include "mygame/vc/fight/FightStartCommand.h"

#include "engine/app/Context.h"
#include "mkit/utils/debug/CT.h"
#include "mygame/vc/fight/controller/StartFightCommand.h"
#include "mygame/vc/fight/event/FightEvent.h"

namespace mygame {

void FightStartCommand::execute() {
    mkit::CT::trace("FightStartCommand");
    context().commandMap()->mapEvent<StartFightCommand, FightEvent>(FightEvent::START_FIGHT);
}

} // namespace mygame
