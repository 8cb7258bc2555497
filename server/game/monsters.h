#pragma once
// Monsters (users of type "2"): twelve kinds in rising menace; their level grows with the distance
// of their site from 0,0.
#include "game/static_tables.h"
#include "game/store.h"

#include <string>

namespace server {

struct MonsterKind {
    const char* key;  // monster_type and picture name
    const char* name; // shown name
    const char* info; // shown description
};

// The kind that fits a level: two levels per kind, the last kind from level 23 on.
const MonsterKind& monsterKindForLevel(int level);
int monsterKindCount();

// Level of the monster in `slot` on the site x,y.
int monsterLevel(int x, int y, int slot, int levelCap);

// Base stats of a monster of a level.
void applyMonsterStats(UserRow& monster, int level);

// A fresh monster for a slot of a site.
UserRow makeMonster(int x, int y, int slot, int levelCap);

// Puts a beaten monster back to its base level and full strength.
void resetMonster(UserRow& monster);

// Pixel position of a monster slot on a map of at least 800 x 600.
void monsterPosition(int slot, int& x, int& y);

} // namespace server
