/*
 * Turns the engine's loop from browser callbacks; two flags keep turns from nesting and fold
 * repeated requests into one pending call.
 */
#include "engine/platform/web/WebLoop.h"

#include "engine/core/Loop.h"

#include <emscripten.h>

namespace engine::web {
namespace {

bool turning = false;
bool soonAsked = false;

void turnSoon(void*) {
    // Cleared before the turn, so that a request made during it schedules another.
    soonAsked = false;
    turnLoopNow();
}

} // namespace

void turnLoopNow() {
    if (turning || !Loop::exists())
        return;
    struct Turning {
        Turning() { turning = true; }
        ~Turning() { turning = false; }
    } mark;
    Loop::current().turn(0);
}

void turnLoopSoon() {
    if (soonAsked)
        return;
    soonAsked = true;
    emscripten_async_call(&turnSoon, nullptr, 0);
}

} // namespace engine::web
