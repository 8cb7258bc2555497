#pragma once
// The game's settings. Five of them are replaced from every successful log-in reply.
#include <string>

namespace mygame {

struct Setting {
    static inline int imgMaxWidth = 260;
    static inline int imgMaxHeight = 260;
    static inline int mapMinWidth = 800;
    static inline int mapMinHeight = 600;
    // Picture URLs of portraits and maps must begin with this prefix; setting.xml's `imgSecurity`
    // replaces it at start-up.
    static inline std::string imgSecurity = "http://127.0.0.1:8080/pics/";
    static inline int mapCreateCost = 5;
    static inline int fightWinEarn = 1;
    static inline int levelUpPoint = 4;
    static inline int cd = 60;
    static inline int safeCd = 60;
    static inline bool onMobi = false;
    // A lost chat connection is made again through the same address, after a pause that starts
    // at the first value and doubles with each failed attempt up to the second.
    static inline int chatRetryFirstMs = 500;
    static inline int chatRetryMaxMs = 4000;
};

} // namespace mygame
