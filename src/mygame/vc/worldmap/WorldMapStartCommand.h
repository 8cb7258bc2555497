#pragma once
// Runs at the game module's start-up: the world map's mediator (it comes with that screen).
#include "engine/app/Command.h"

namespace mygame {

class WorldMapStartCommand : public engine::app::Command {
public:
    void execute() override;
};

} // namespace mygame
