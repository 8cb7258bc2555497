#pragma once
// The numbers of the game. server/RULES.md explains them; the tests hold the server to them.
#include <cstdint>

namespace server {

struct Rules {
    // The five values the login reply hands to the client.
    int cd = 10;            // seconds of action cool-down after a fight or a site change
    int safeCd = 60;        // seconds of protection after a lost fight
    int levelUpPoint = 4;   // attribute points per level gained
    int mapCreateCost = 10; // gold a new map costs
    int fightWinEarn = 2;   // gold for beating a monster of the same or a higher level

    // A new player.
    int startGold = 10;
    int startPoint = 4;
    int startAd = 10;
    int startAp = 8;
    int startDef = 5;
    int startDex = 5;
    int startHp = 100;

    int monstersPerMap = 3;
    int respawnSeconds = 60; // a beaten monster is back this long after its defeat
    int maxTurns = 60;       // a fight that lasts this many hits is decided on hit points left
    int topRankSize = 20;
    std::int64_t sessionSeconds = 7 * 24 * 3600;
    int siteLimit = 500; // sites lie within -siteLimit..siteLimit on both axes
};

} // namespace server
