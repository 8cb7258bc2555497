/*
 * Plays a fight as alternating blows until one side runs out of hit points or the turn limit is
 * reached. runFight picks the attacker for each turn and strike draws the damage from the caller's
 * generator, so the order of the draws decides the result. The fighters stay unchanged; the hit
 * points left live in locals.
 */
#include "game/fight.h"

#include <algorithm>
#include <cmath>

namespace server {

double critChance(int dex) {
    // Dexterity 20 gives 20/80 = 0.25; 40 gives exactly 0.4, where the cap takes over.
    double d = std::max(0, dex);
    return std::min(0.4, d / (d + 60.0));
}

int fightExp(int winnerLevel, int loserLevel) {
    // Level 5 beating level 3 earns 30 - 10 = 20; level 12 beating level 1 gives 10 - 55, raised
    // to 1.
    return std::max(1, 10 * loserLevel + 5 * (loserLevel - winnerLevel));
}

namespace {

FightTurn strike(const Fighter& attacker, const Fighter& defender, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    FightTurn t;
    t.hurtUser = defender.id;
    double raw = std::max(0, attacker.ad) * (0.75 + 0.5 * unit(rng));
    // Defence 100 halves the blow.
    double reduced = raw * 100.0 / (100.0 + std::max(0, defender.def));
    if (unit(rng) < critChance(attacker.dex)) {
        reduced *= 2.0;
        t.type = 2;
    }
    t.damageAd = std::max(1, static_cast<int>(std::lround(reduced)));
    int ap = std::max(0, attacker.ap);
    if (unit(rng) < kSurgeChance) {
        // The same product the client compares against, rounded up, so it reads as a surge.
        t.damageAp = static_cast<int>(std::ceil(1.8 * ap));
    } else {
        t.damageAp = static_cast<int>(std::floor(ap * (0.5 + 0.5 * unit(rng))));
    }
    return t;
}

} // namespace

FightOutcome runFight(const Fighter& challenger, const Fighter& target, int maxTurns,
                      std::mt19937_64& rng) {
    FightOutcome out;
    long hpA = std::max(1, challenger.hp);
    long hpB = std::max(1, target.hp);
    bool challengerTurn = challenger.dex > target.dex;
    for (int i = 0; i < std::max(1, maxTurns); ++i) {
        const Fighter& att = challengerTurn ? challenger : target;
        const Fighter& def = challengerTurn ? target : challenger;
        FightTurn t = strike(att, def, rng);
        long& hp = challengerTurn ? hpB : hpA;
        hp -= t.damageAd + t.damageAp;
        out.turns.push_back(std::move(t));
        if (hp <= 0) {
            out.challengerWins = challengerTurn;
            return out;
        }
        challengerTurn = !challengerTurn;
    }
    double shareA = static_cast<double>(hpA) / std::max(1, challenger.hp);
    // Shares, not points: 50 of 100 beats 80 of 200.
    double shareB = static_cast<double>(hpB) / std::max(1, target.hp);
    out.challengerWins = shareA > shareB;
    return out;
}

} // namespace server
