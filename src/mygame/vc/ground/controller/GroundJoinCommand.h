#pragma once
// On "loginSuccess": the ground view comes into the main layer.
#include "engine/app/Command.h"

namespace mygame {

class GroundJoinCommand : public engine::app::Command {
public:
    void execute() override;
};

} // namespace mygame
