#pragma once
// Plays the fight panel's result: one turn a second, then the end state and the OK button, whose
// press lets the fight model apply the outcome and closes the panel.
//
// Each turn is played as the model read it (FightTurn: the card hit, both numbers, the hit
// type, whether the spell was critical, the hit points left); the mediator works none of it out.
// The end state (which card turns grey, which shows the experience, and the text) follows the
// reply's winner, never the replayed hit points; a fight without turns ends at once with only the
// button and the text.
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"
#include "engine/core/Loop.h"
#include "mygame/model/fight/vo/FightTurn.h"
#include "mygame/ui/StageCentre.h"

#include <memory>
#include <random>

namespace mygame {

class FightView;
class FightCardUI;
class FightModel;
class UserModel;
class UserVo;

class FightMediator : public engine::app::Mediator {
public:
    static constexpr double TURN_MS = 1000;

    void inject(engine::app::Injector& in);
    void onRegister() override;
    void onRemove() override;

    bool playing() const { return timer_ != 0; }

private:
    void onTurn();
    void showTurn(const FightTurn& turn);
    void end();
    void onClose(engine::Event&);
    void stopTimer();

    std::weak_ptr<FightView> view_;
    std::shared_ptr<FightModel> fightModel_;
    std::shared_ptr<UserModel> userModel_;
    StageCentre centre_;
    engine::Loop::TimerId timer_ = 0;
    std::size_t index_ = 0;
    std::mt19937 random_{std::random_device{}()};
};

} // namespace mygame
