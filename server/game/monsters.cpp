/*
 * Derives a monster entirely from its site, slot and level cap, with no random part, so equal
 * inputs give an equal monster. makeMonster fixes the base level once and leaves the rest to
 * resetMonster, which rebuilds kind, stats and pixel position from the row's own baseLevel and
 * slot.
 */
#include "game/monsters.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace server {

namespace {
constexpr std::array<MonsterKind, 12> kKinds{{
    {"slime", "史莱姆", "软绵绵的一团，偶尔会黏住路人的鞋。"},
    {"bat", "蝙蝠", "黄昏时成群出没，专咬落单的旅人。"},
    {"rat", "巨鼠", "偷吃粮仓的大老鼠，牙齿锋利。"},
    {"wolf", "野狼", "林间的独狼，嗅到血腥味就不会离开。"},
    {"spider", "毒蛛", "在洞口结网的毒蜘蛛，毒液会让人麻痹。"},
    {"goblin", "哥布林", "贪财的小个子，喜欢埋伏在路边。"},
    {"skeleton", "骷髅兵", "古战场上醒来的亡者，仍握着生锈的剑。"},
    {"orc", "兽人", "力大无穷的战士，只懂得冲锋。"},
    {"golem", "石像魔", "被咒语唤醒的石像，刀剑难伤。"},
    {"wraith", "怨灵", "游荡在废墟里的幽魂，法术极强。"},
    {"troll", "巨魔", "伤口会自己愈合的巨人，极难击倒。"},
    {"dragon", "巨龙", "盘踞在世界尽头的古龙，传说中的霸主。"},
}};
} // namespace

int monsterKindCount() {
    return static_cast<int>(kKinds.size());
}

const MonsterKind& monsterKindForLevel(int level) {
    // Levels 1 and 2 give index 0, level 23 gives 11; the clamp keeps level 25 (index 12) on the
    // last kind.
    int idx = std::clamp((level - 1) / 2, 0, monsterKindCount() - 1);
    return kKinds[static_cast<size_t>(idx)];
}

int monsterLevel(int x, int y, int slot, int levelCap) {
    int distance = std::abs(x) + std::abs(y);
    // Site -2,1 with slot 2 gives 1 + 2 * 3 + 2 = 9. The inner max keeps the upper bound at 1 or
    // more, as std::clamp is undefined when its bounds cross.
    return std::clamp(1 + 2 * distance + slot, 1, std::max(1, levelCap - 1));
}

void applyMonsterStats(UserRow& m, int level) {
    m.level = level;
    m.ad = 8 + 3 * level;
    m.ap = 6 + level;
    m.def = 3 + 3 * level;
    m.dex = 4 + level;
    m.hp = 70 + 26 * level;
}

void monsterPosition(int slot, int& x, int& y) {
    static constexpr int xs[] = {40, 280, 520};
    static constexpr int ys[] = {300, 180, 320};
    x = xs[slot % 3];
    // Three columns, each further row 40 pixels higher: slot 4 lands on 280,140. A negative slot
    // would index outside the arrays.
    y = ys[slot % 3] - 40 * (slot / 3);
}

UserRow makeMonster(int x, int y, int slot, int levelCap) {
    UserRow m;
    m.type = kTypeMonster;
    m.siteX = x;
    m.siteY = y;
    m.slot = slot;
    m.baseLevel = monsterLevel(x, y, slot, levelCap);
    // Needs baseLevel and slot already set, as it reads both.
    resetMonster(m);
    return m;
}

void resetMonster(UserRow& m) {
    applyMonsterStats(m, m.baseLevel);
    const MonsterKind& kind = monsterKindForLevel(m.baseLevel);
    m.monsterType = kind.key;
    m.name = kind.name;
    m.info = kind.info;
    m.img = std::string("monsters/") + kind.key + ".png";
    m.exp = 0;
    m.point = 0;
    m.rank = 0;
    m.gold = 0;
    monsterPosition(m.slot, m.posX, m.posY);
}

} // namespace server
