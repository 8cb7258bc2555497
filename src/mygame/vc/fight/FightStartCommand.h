#pragma once
// Runs at the game module's start-up: a confirmed challenge becomes a fight call, a result pops
// the fight panel, and the panel gets its mediator.
#include "engine/app/Command.h"

namespace mygame {

class FightStartCommand : public engine::app::Command {
public:
    void execute() override;
};

} // namespace mygame
