/*
 * Pops a new FightView around the event's fight result; an event that carries none opens nothing.
 */
#include "mygame/vc/fight/controller/ShowFightCommand.h"

#include "common/center/PopCenter.h"
#include "mygame/model/fight/event/FightDataEvent.h"
#include "mygame/vc/fight/view/FightView.h"

namespace mygame {

void ShowFightCommand::execute() {
    if (auto fightVo = eventAs<FightDataEvent>().fightVo())
        common::PopCenter::POP(engine::make<FightView>(fightVo));
}

} // namespace mygame
