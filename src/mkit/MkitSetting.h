#pragma once
// Settings of the lower framework layer.

namespace mkit {

struct MkitSetting {
    // Mouse moves skipped between two pixel hit tests.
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
