/*
 * Turns a map's music number into a sound name, with a default track.
 */
#include "mygame/model/map/MapBgmMapper.h"

namespace mygame {

std::string MapBgmMapper::getNameByType(const std::string& bgm) {
    if (bgm == "1" || bgm == "2" || bgm == "3")
        return "sound_bgm" + bgm;
    return "sound_bgm0";
}

} // namespace mygame
