#pragma once
// Runs at the game module's start-up: a confirmed challenge becomes a fight call; the playback's
// mappings come with that screen.
#include "engine/app/Command.h"

namespace mygame {

class FightStartCommand : public engine::app::Command {
public:
    void execute() override;
};

} // namespace mygame
