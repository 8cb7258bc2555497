/*
 * Turns a fixed table of places into map rows, one per entry and in table order, without touching
 * a database itself.
 */
#include "game/world_seed.h"

namespace server {

std::vector<MapRow> seededMaps() {
    struct Seed {
        int x, y;
        const char* name;
        const char* info;
        const char* picture;
        const char* bgm;
    };
    // Each entry has its own x,y pair; the loop below copies entries as they stand and does not
    // look for duplicates.
    static constexpr Seed seeds[] = {
        {0, 0, "晨风小镇", "冒险者们出发的地方，镇外常有史莱姆游荡。", "town", "0"},
        {1, 0, "幽暗森林", "古树遮天蔽日，林中传来狼嚎。", "forest", "1"},
        {-1, 0, "青草平原", "一望无际的草原，风吹草低。", "plain", "2"},
        {0, -1, "回声洞穴", "洞里的每一声脚步都会传得很远。", "cave", "3"},
        {0, 1, "镜湖", "湖面平静如镜，倒映着天空。", "lake", "0"},
        {1, 1, "失落遗迹", "倒塌的石柱间刻着无人能读的文字。", "ruins", "3"},
        {2, 0, "赤砂荒漠", "烈日下的沙丘，只有最顽强的生物能活下来。", "desert", "2"},
        {-1, -1, "霜雪峰", "终年积雪的山峰，寒风刺骨。", "snow", "1"},
    };
    std::vector<MapRow> out;
    for (const Seed& s : seeds) {
        MapRow m;
        m.x = s.x;
        m.y = s.y;
        m.name = s.name;
        m.info = s.info;
        // The table holds the bare picture name, so "town" becomes "maps/town.jpg"; an entry must
        // leave out folder and extension.
        m.img = std::string("maps/") + s.picture + ".jpg";
        m.bgm = s.bgm;
        out.push_back(m);
    }
    return out;
}

} // namespace server
