#pragma once
// Runs at the game module's start-up: the control bar's, site caption's, cool-down clock's and chat
// field's mediators and the join on log-in (they come with those screens).
#include "engine/app/Command.h"

namespace mygame {

class ControlPanelStartCommand : public engine::app::Command {
public:
    void execute() override;
};

} // namespace mygame
