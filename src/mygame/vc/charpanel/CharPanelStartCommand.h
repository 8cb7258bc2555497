#pragma once
// Runs at the game module's start-up: the character panel's mediator (it comes with that screen).
#include "engine/app/Command.h"

namespace mygame {

class CharPanelStartCommand : public engine::app::Command {
public:
    void execute() override;
};

} // namespace mygame
