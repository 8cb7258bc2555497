#pragma once
// One fight result as the server computed it. The fighters are records of their own, not the
// registry's, and stay as the reply gave them: the turns carry all the playback shows, the hit
// points counted down included (FightTurn).
#include "mygame/model/fight/vo/FightTurn.h"
#include "mygame/model/user/vo/UserVo.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace mygame {

class FightVo {
public:
    std::shared_ptr<UserVo> userA;
    std::shared_ptr<UserVo> userB;
    // The turns in the order of play, read against the two fighters.
    std::vector<FightTurn> record;
    std::string winner;
    int exp = 0;
    int levelUp = 0;

    // userA when its id is the winner's (compared as text), otherwise userB.
    const std::shared_ptr<UserVo>& userWin() const;
    const std::shared_ptr<UserVo>& userLose() const;

    // Fills the result from a successful fight reply, which must hold the fighters (user records)
    // and `record` (a list of turns, reply::isFightTurnList); the model checks that first.
    void importData(const nlohmann::json& reply);
};

} // namespace mygame
