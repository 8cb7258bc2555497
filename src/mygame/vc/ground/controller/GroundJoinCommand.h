#pragma once
// On "loginLeaving": the ground view comes into the main layer hidden, so that its site, picture
// and portraits arrive behind the fading login panel. On "loginSuccess": it shows (or, when none
// was built ahead, comes shown).
#include "engine/app/Command.h"

namespace mygame {

class GroundJoinCommand : public engine::app::Command {
public:
    void execute() override;
};

} // namespace mygame
