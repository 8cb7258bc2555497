#pragma once
// One turn of a fight, read from the reply by the model with everything the playback shows: who
// is hit, both numbers, how hard the hit was, whether the spell was critical, and the hit
// fighter's hit points after it. The playback only plays it.
#include <string>

namespace mygame {

struct FightTurn {
    // The hit types the server sends (server/RULES.md, "Fights").
    static constexpr int NORMAL = 1;   // a normal physical hit
    static constexpr int CRITICAL = 2; // a critical physical hit: doubled, shown as "暴击"
    // A spell is critical ("会心") from this many times the attacker's spell attack on: the surge
    // of the server's rules, which sends it as exactly that product rounded up.
    static constexpr double SPELL_CRITICAL_FACTOR = 1.8;

    // The id of the fighter who is hit as the reply names it; a turn naming neither fighter hits
    // userB (hitsA is false).
    std::string hurtUser;
    bool hitsA = false;
    // Physical and spell damage, each within 0 and the hit fighter's full hit points (a damage
    // that is no number, or below 0, is 0).
    int damageAd = 0;
    int damageAp = 0;
    // NORMAL or CRITICAL; the server sends no other value, and any other is read as a critical
    // physical hit that is not doubled (its number says "暴击", its hit looks normal).
    int type = 0;
    // Whether damageAp is at least SPELL_CRITICAL_FACTOR times the attacker's `ap`.
    bool spellCritical = false;
    // The hit fighter's hit points after this turn (counted down from full over the turns before;
    // below 0 when the last hit takes more than is left) and at full.
    int hpLeft = 0;
    int hpMax = 0;

    // Whether the physical number reads "暴击" (every type but NORMAL).
    bool physicalCritical() const { return type != NORMAL; }
};

} // namespace mygame
