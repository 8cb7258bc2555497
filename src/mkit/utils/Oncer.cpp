/*
 * Keeps one process-wide state of names, functions already run and functions still due, and
 * empties it at the next frame tick. Each accepted request arms the tick function; the tick takes
 * itself off the driver, clears the state and then runs what was due.
 */
#include "mkit/utils/Oncer.h"

#include "mkit/driver/EnterFrameDriver.h"

#include <unordered_set>
#include <vector>

namespace mkit {
namespace {

struct State {
    std::unordered_set<std::string> names;
    std::unordered_set<engine::CallbackKey, engine::CallbackKeyHash> firstRan;
    std::vector<engine::Callback<>> pending;
};
State& state() {
    static State s;
    return s;
}

void onTick();
const engine::Callback<>& tickFn() {
    // A single static callback, so that regist and remove are given the same key.
    static const engine::Callback<> fn = [] { onTick(); };
    return fn;
}

void onTick() {
    auto& s = state();
    EnterFrameDriver::getInstance()->remove(tickFn());
    s.names.clear();
    s.firstRan.clear();
    // The due list is moved out before it runs, so a lastRun made by one of these functions goes
    // into the fresh list and does not disturb the loop.
    auto due = std::move(s.pending);
    s.pending.clear();
    for (auto& fn : due)
        fn();
}

// Registering again keeps one entry, so every request may ask.
void armNextTick() {
    EnterFrameDriver::getInstance()->regist(tickFn());
}

} // namespace

bool Oncer::runnable(const std::string& name) {
    if (!state().names.insert(name).second)
        return false;
    armNextTick();
    return true;
}

void Oncer::firstRun(const engine::Callback<>& fn) {
    if (!fn || !state().firstRan.insert(fn.key()).second)
        return;
    // The function is marked and the tick armed before the call, so a nested firstRun of the same
    // function returns at once.
    armNextTick();
    fn();
}

void Oncer::lastRun(const engine::Callback<>& fn) {
    if (!fn)
        return;
    auto& p = state().pending;
    for (auto& x : p)
        if (x.sameAs(fn))
            return;
    p.push_back(fn);
    armNextTick();
}

void Oncer::reset() {
    auto& s = state();
    s.names.clear();
    s.firstRan.clear();
    s.pending.clear();
}

} // namespace mkit
