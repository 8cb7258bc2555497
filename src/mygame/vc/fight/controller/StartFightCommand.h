#pragma once
// A confirmed challenge ("startFight"): the fight model challenges the event's user.
#include "engine/app/Command.h"
#include "engine/app/Injector.h"

#include <memory>

namespace mygame {

class FightModel;

class StartFightCommand : public engine::app::Command {
public:
    void inject(engine::app::Injector& in);
    void execute() override;

private:
    std::shared_ptr<FightModel> fightModel_;
};

} // namespace mygame
