#pragma once
// Settings of the lower framework layer.

namespace mkit {

struct MkitSetting {
    // Mouse moves once skipped between two pixel hit tests. Pixel-tested objects no longer thin
    // their tests out (the stage asks the pixel at the point of every pointer event, which costs
    // less); the value stays for the settings' table.
    static inline int bitMouseAccuracy = 3;
    // Whether the debug tracer writes anything: in debug builds; a release build is quiet.
#ifdef NDEBUG
    static inline bool traceMode = false;
#else
    static inline bool traceMode = true;
#endif
    // Scale of every skinned component.
    static inline double UIScale = 1;
};

} // namespace mkit
