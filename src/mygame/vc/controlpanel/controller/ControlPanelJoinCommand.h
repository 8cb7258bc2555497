#pragma once
// On "loginSuccess": the controller bar, the site caption, the cool-down clock and the chat panel
// come into the menu layer, and the log's first line says that the player is in.
#include "engine/app/Command.h"

namespace mygame {

class ControlPanelJoinCommand : public engine::app::Command {
public:
    void execute() override;
};

} // namespace mygame
