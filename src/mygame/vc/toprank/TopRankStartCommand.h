#pragma once
// Runs at the game module's start-up: the ranking panel's mediator (it comes with that screen).
#include "engine/app/Command.h"

namespace mygame {

class TopRankStartCommand : public engine::app::Command {
public:
    void execute() override;
};

} // namespace mygame
