#pragma once
// Settings of the game framework's service layer.
#include <cstdint>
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
    // The largest game server reply the client takes, in bytes; a larger one fails the call as
    // the transport would. Real replies are a few KiB.
    static inline std::uint64_t remoteMaxReplyBytes = 4u << 20;
};

} // namespace common
