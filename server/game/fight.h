#pragma once
// One fight, computed turn by turn from the fighters' ad, ap, def, dex and hp.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace server {

struct Fighter {
    std::string id;
    int ad = 0;
    int ap = 0;
    int def = 0;
    int dex = 0;
    int hp = 0;
};

struct FightTurn {
    std::string hurtUser;
    int damageAd = 0;
    int damageAp = 0;
    // 1 a normal hit, 2 a critical physical hit (its damageAd doubled); no other value is sent.
    int type = 1;
};

struct FightOutcome {
    std::vector<FightTurn> turns;
    bool challengerWins = false;
};

// `challenger` is the one who asked for the fight. The faster fighter (higher dex; the target on a
// tie) strikes first, then they take turns. `maxTurns` bounds the fight; at the bound the fighter
// with the larger share of hit points left wins (the target on a tie).
FightOutcome runFight(const Fighter& challenger, const Fighter& target, int maxTurns,
                      std::mt19937_64& rng);

// Chance of a critical physical hit for a dexterity.
double critChance(int dex);
// Chance that a spell surges to 1.8 times the caster's ap.
inline constexpr double kSurgeChance = 0.12;

// Experience the winner gains.
int fightExp(int winnerLevel, int loserLevel);

} // namespace server
