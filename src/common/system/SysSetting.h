#pragma once
// Settings of the game framework's service layer.
#include <string>

namespace common {

struct SysSetting {
    static inline std::string lang = "ch_zn";
    static inline std::string configFileSrc = "config.xml";
    static inline int maxRetry = 3;
    static inline int maxSoundChannel = 4;
    static inline std::string base9GridName = "skin.TipBackground";
    static inline std::string baseTextTipUIName = "skin.TextTipUI";
    static inline double popMaskAlpha = 0.4;
};

} // namespace common
