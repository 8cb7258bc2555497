#pragma once
// Runs at the game module's start-up: the ground's, characters' and edge buttons' mediators and the
// join on log-in (they come with the ground).
#include "engine/app/Command.h"

namespace mygame {

class GroundStartCommand : public engine::app::Command {
public:
    void execute() override;
};

} // namespace mygame
