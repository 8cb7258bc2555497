#pragma once
// Folds repeated requests within one frame into one run.
//
// * `runnable(name)`: true the first time a name is asked for since the last frame tick.
// * `firstRun(fn)`: runs fn now unless it already ran through firstRun since the last tick.
// * `lastRun(fn)`: runs fn once at the next frame tick, however often it is asked for before.
//   Pending functions run in the order they were first asked for; one asked for while they run
//   waits for the tick after.
// Functions are keyed as everywhere (engine::bind or a lambda's own key). The sets are cleared by
// a function registered with EnterFrameDriver for the next tick only.
#include "engine/core/Callback.h"

#include <string>

namespace mkit {

struct Oncer {
    static bool runnable(const std::string& name);
    static void firstRun(const engine::Callback<>& fn);
    static void lastRun(const engine::Callback<>& fn);
    // Forgets every request (tests).
    static void reset();
};

} // namespace mkit
