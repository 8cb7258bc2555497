#pragma once
// A character on the ground: its tip, its glow under the mouse, its slides when its record moves
// or it loses a fight, its shake and fade when it leaves, and the challenge question.
#include "engine/app/Injector.h"
#include "engine/app/Mediator.h"
#include "mygame/model/user/event/UserDataEvent.h"

#include <memory>

namespace common {
class ShakeEffect;
class AlphaEffect;
class LinkEffect;
} // namespace common

namespace mygame {

class UserModel;
class MapModel;
class FightModel;
class CharacterView;

class CharacterMediator : public engine::app::Mediator {
public:
    void inject(engine::app::Injector& in);
    void onRegister() override;
    void onRemove() override;

    // "你确定要挑战 玩家 Lin[LV:5] [RANK:12] 吗?"
    static std::string challengeText(const UserVo& user);

private:
    bool mine() const;
    void registerTip();
    void onOver(engine::Event&);
    void onOut(engine::Event&);
    void onClick(engine::Event&);
    void onUserUpdate(UserDataEvent& e);
    void onUserRemove(UserDataEvent& e);
    void onFightMovieComplete(engine::Event&);
    // A random place on the picture (records far outside it have none yet).
    double randomX() const;
    double randomY() const;

    std::shared_ptr<UserModel> userModel_;
    std::shared_ptr<MapModel> mapModel_;
    std::shared_ptr<FightModel> fightModel_;
    bool leaving_ = false;
    // The shake and fade of a character that leaves, one after the other.
    std::shared_ptr<common::ShakeEffect> shake_;
    std::shared_ptr<common::AlphaEffect> fade_;
    std::shared_ptr<common::LinkEffect> leave_;
};

} // namespace mygame
