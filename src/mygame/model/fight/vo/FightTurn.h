#pragma once
// One turn of a fight as the playback shows it, read from the reply by the model.
#include <string>

namespace mygame {

struct FightTurn {
    // The id of the fighter who is hit; a turn naming neither fighter hits userB.
    std::string hurtUser;
    // Physical and spell damage, each within 0 and the hit fighter's full hit points (a damage
    // that is no number, or below 0, is 0).
    int damageAd = 0;
    int damageAp = 0;
    // 1: a normal hit, 2: a hard one; any other: a critical one.
    int type = 0;
};

} // namespace mygame
