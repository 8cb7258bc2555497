/*
 * Hands the user of a confirmed challenge to the injected FightModel; an event without a user
 * starts no fight.
 */
#include "mygame/vc/fight/controller/StartFightCommand.h"

#include "mygame/model/fight/FightModel.h"
#include "mygame/vc/events/FightEvent.h"

namespace mygame {

void StartFightCommand::inject(engine::app::Injector& in) {
    fightModel_ = in.get<FightModel>();
}

void StartFightCommand::execute() {
    if (auto user = eventAs<FightEvent>().user())
        fightModel_->fight(user);
}

} // namespace mygame
