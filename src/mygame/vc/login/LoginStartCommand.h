#pragma once
// Runs at the game module's start-up: the login and registration panels' mediators (they come with
// those screens).
#include "engine/app/Command.h"

namespace mygame {

class LoginStartCommand : public engine::app::Command {
public:
    void execute() override;
};

} // namespace mygame
