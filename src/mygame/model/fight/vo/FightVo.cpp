#include "mygame/model/fight/vo/FightVo.h"

#include "mkit/data/Mapper.h"
#include "mygame/model/ReplyCheck.h"

#include <algorithm>
#include <limits>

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

// The turns with who is hit, whether the spell was critical, and the hit fighter's hit points
// counted down from where the fighter's record starts them.
std::vector<FightTurn> turnsOf(const FightVo& f, const nlohmann::json& turns) {
    std::vector<FightTurn> out;
    if (!turns.is_array())
        return out;
    long long hp[2] = {f.userA ? f.userA->hpCur : 0, f.userB ? f.userB->hpCur : 0};
    for (const auto& t : turns) {
        FightTurn turn;
        turn.hurtUser = reply::idText(reply::member(t, "hurtUser")).value_or(std::string());
        turn.hitsA = f.userA && turn.hurtUser == f.userA->user_id;
        const auto& hit = turn.hitsA ? f.userA : f.userB;
        const auto& attacker = turn.hitsA ? f.userB : f.userA;
        turn.hpMax = hit ? hit->hpMax : 0;
        turn.damageAd = damage(t, "damageAd", turn.hpMax);
        turn.damageAp = damage(t, "damageAp", turn.hpMax);
        turn.type = reply::integer(t, "type");
        turn.spellCritical =
            turn.damageAp >= FightTurn::SPELL_CRITICAL_FACTOR * (attacker ? attacker->ap : 0);
        long long& left = hp[turn.hitsA ? 0 : 1];
        left = std::max<long long>(left - turn.damageAd - turn.damageAp,
                                   std::numeric_limits<int>::min());
        turn.hpLeft = static_cast<int>(left);
        out.push_back(std::move(turn));
    }
    return out;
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
    record = turnsOf(*this, reply::member(reply, "record"));
    exp = reply::integer(reply, "exp");
    levelUp = reply::integer(reply, "levelUp");
    const nlohmann::json& w = reply::member(reply, "winner");
    winner = w.is_null() ? std::string() : mkit::detail::toText(w);
}

} // namespace mygame
