#pragma once
// The game server's endpoint paths, and the URL parts around them. The URL of a call is
// header() + path + footer(), joined without separators.
#include "mygame/net/ServerSettings.h"

#include <string>

namespace mygame {

struct RemoteList {
    static const std::string& header() { return ServerSettings::current().serverHeader; }
    static const std::string& footer() { return ServerSettings::current().serverFooter; }

    static constexpr const char* regist = "user/register";
    static constexpr const char* login = "user/login";
    static constexpr const char* fight = "fight/doFight";
    static constexpr const char* addPoint = "user/addPoint";
    static constexpr const char* getMapInfo = "map/get";
    static constexpr const char* levelUp = "user/levelUp";
    static constexpr const char* updateInfo = "user/updateInfo";
    static constexpr const char* moveMap = "user/moveSite";
    static constexpr const char* movePosition = "user/movePosition";
    static constexpr const char* updateRank = "user/getTopRank";
    static constexpr const char* createMap = "map/add";
    static constexpr const char* refreshMap = "map/refreshMap";
};

} // namespace mygame
