#pragma once
// Runs at the game module's start-up: the map creation panel's mediator and the command that opens
// it (they come with that screen).
#include "engine/app/Command.h"

namespace mygame {

class MapStartCommand : public engine::app::Command {
public:
    void execute() override;
};

} // namespace mygame
