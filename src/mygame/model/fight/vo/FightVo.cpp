#include "mygame/model/fight/vo/FightVo.h"

#include "mkit/data/Mapper.h"
#include "mygame/model/ReplyCheck.h"

namespace mygame {
namespace {
bool aWins(const FightVo& f) {
    return f.userA && f.userA->user_id == f.winner;
}
} // namespace

const std::shared_ptr<UserVo>& FightVo::userWin() const {
    return aWins(*this) ? userA : userB;
}

const std::shared_ptr<UserVo>& FightVo::userLose() const {
    return aWins(*this) ? userB : userA;
}

void FightVo::importData(const nlohmann::json& reply) {
    userA = std::make_shared<UserVo>();
    mkit::Mapper::fillVariables(*userA, reply::member(reply, "userA"));
    userB = std::make_shared<UserVo>();
    mkit::Mapper::fillVariables(*userB, reply::member(reply, "userB"));
    const nlohmann::json& turns = reply::member(reply, "record");
    record = turns.is_array() ? turns : nlohmann::json::array();
    exp = reply::integer(reply, "exp");
    levelUp = reply::integer(reply, "levelUp");
    const nlohmann::json& w = reply::member(reply, "winner");
    winner = w.is_null() ? std::string() : mkit::detail::toText(w);
}

} // namespace mygame
