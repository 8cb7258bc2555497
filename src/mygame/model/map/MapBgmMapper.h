#pragma once
// The background music of a map's music number.
#include <string>

namespace mygame {

struct MapBgmMapper {
    // "1" -> "sound_bgm1", "2" -> "sound_bgm2", "3" -> "sound_bgm3"; anything else "sound_bgm0".
    static std::string getNameByType(const std::string& bgm);
};

} // namespace mygame
