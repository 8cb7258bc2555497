#pragma once
// A challenge the player confirmed. Data `user`: the user to challenge.
#include "mkit/event/MoEvent.h"
#include "mygame/model/user/vo/UserVo.h"

#include <memory>

namespace mygame {

class FightEvent : public mkit::MoEvent {
public:
    static constexpr const char* START_FIGHT = "startFight";

    FightEvent(std::string type, std::shared_ptr<UserVo> user)
        : MoEvent(std::move(type), std::move(user)) {}
    std::shared_ptr<UserVo> user() const {
        auto* u = dataIf<std::shared_ptr<UserVo>>();
        return u ? *u : nullptr;
    }
};

} // namespace mygame
