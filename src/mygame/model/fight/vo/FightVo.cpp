/*
 * Turns a fight reply into fighters, turns and rewards, and tells winner from loser by comparing
 * ids as text. importData must fill both fighters before the turns, because each damage is capped
 * by the hit points of the fighter it hits.
 */
#include "mygame/model/fight/vo/FightVo.h"

#include "mkit/data/Mapper.h"
#include "mygame/model/ReplyCheck.h"

#include <algorithm>

namespace mygame {
namespace {
// False for a winner who is neither fighter, so userB then counts as the winner.
bool aWins(const FightVo& f) {
    return f.userA && f.userA->user_id == f.winner;
}

// A damage as the hit card can take it: no number or below 0 is 0, above the full hit points is
// them.
int damage(const nlohmann::json& turn, const char* name, int hpMax) {
    double d = reply::number(turn, name);
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(d > 0))
        return 0;
    // Capped as a double before the cast, so a huge value cannot overflow: with 100 hit points
    // 250.5 gives 100, and 40.9 gives 40.
    return static_cast<int>(std::min<double>(d, std::max(hpMax, 0)));
}

FightTurn turnOf(const FightVo& f, const nlohmann::json& t) {
    FightTurn turn;
    // An id out of range has no value and becomes "", like a missing one.
    turn.hurtUser = reply::idText(reply::member(t, "hurtUser")).value_or(std::string());
    bool aHit = f.userA && turn.hurtUser == f.userA->user_id;
    const auto& hit = aHit ? f.userA : f.userB;
    int hpMax = hit ? hit->hpMax : 0;
    turn.damageAd = damage(t, "damageAd", hpMax);
    turn.damageAp = damage(t, "damageAp", hpMax);
    turn.type = reply::integer(t, "type");
    return turn;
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
    record.clear();
    if (const nlohmann::json& turns = reply::member(reply, "record"); turns.is_array())
        for (const auto& t : turns)
            record.push_back(turnOf(*this, t));
    exp = reply::integer(reply, "exp");
    levelUp = reply::integer(reply, "levelUp");
    const nlohmann::json& w = reply::member(reply, "winner");
    // A missing winner becomes "", which makes userB the winner unless userA's id is empty too.
    winner = w.is_null() ? std::string() : mkit::detail::toText(w);
}

} // namespace mygame
