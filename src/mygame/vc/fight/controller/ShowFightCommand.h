#pragma once
// A fight result ("fightComplete"): the fight panel pops and plays it.
#include "engine/app/Command.h"

namespace mygame {

class ShowFightCommand : public engine::app::Command {
public:
    void execute() override;
};

} // namespace mygame
