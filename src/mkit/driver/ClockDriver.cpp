/*
 * Counts seconds and runs the functions filed under the second just reached. startup hands
 * secondFn_ to the second driver, whose calls arrive in onSecond; that raises timestamp and looks
 * up exactly this value in schedule_. regist and remove edit the same map, even from inside a
 * function that is being run.
 */
#include "mkit/driver/ClockDriver.h"

#include "mkit/driver/SecondDriver.h"

#include <algorithm>

namespace mkit {

ClockDriver::ClockDriver() : secondFn_([this] { onSecond(); }) {}

ClockDriver::~ClockDriver() {
    if (auto seconds = Singleton::getInstance<SecondDriver>())
        seconds->remove(secondFn_);
}

void ClockDriver::startup() {
    SecondDriver::getInstance()->regist(secondFn_);
}

void ClockDriver::regist(std::int32_t ts, engine::Callback<> fn, bool once) {
    if (!fn)
        return;
    auto& regs = schedule_[ts];
    for (auto& r : regs) {
        if (r.fn.sameAs(fn)) {
            // A duplicate keeps its place in the order and changes its flag.
            r.once = once;
            return;
        }
    }
    regs.push_back({std::move(fn), once});
}

void ClockDriver::remove(std::int32_t ts, const engine::Callback<>& fn) {
    auto it = schedule_.find(ts);
    if (it == schedule_.end())
        return;
    std::erase_if(it->second, [&](const Registration& r) { return r.fn.sameAs(fn); });
    // Empty lists are dropped, so a second without functions leaves no key behind.
    if (it->second.empty())
        schedule_.erase(it);
}

void ClockDriver::removeTimestamp(std::int32_t ts) {
    schedule_.erase(ts);
}

std::size_t ClockDriver::scheduled(std::int32_t ts) const {
    auto it = schedule_.find(ts);
    return it == schedule_.end() ? 0 : it->second.size();
}

void ClockDriver::onSecond() {
    ++timestamp;
    // timestamp is public and a function may change it, so this pass keeps its own copy as the
    // key.
    std::int32_t now = timestamp;
    auto it = schedule_.find(now);
    if (it == schedule_.end())
        return;
    auto due = it->second; // the functions may change the schedule
    for (auto& r : due) {
        // Still scheduled? (an earlier function may have removed it)
        auto cur = schedule_.find(now);
        if (cur == schedule_.end())
            break;
        if (std::none_of(cur->second.begin(), cur->second.end(),
                         [&](const Registration& x) { return x.fn.sameAs(r.fn); }))
            continue;
        r.fn();
        // The function may have scheduled itself again: its current flag decides.
        if (auto c = schedule_.find(now); c != schedule_.end())
            for (auto& x : c->second)
                if (x.fn.sameAs(r.fn) && x.once) {
                    remove(now, r.fn);
                    break;
                }
    }
    if (auto cur = schedule_.find(now); cur != schedule_.end()) {
        // Entries registered with once false stay filed under this second; here those whose
        // function has expired are dropped.
        std::erase_if(cur->second, [](const Registration& x) { return x.fn.expired(); });
        if (cur->second.empty())
            schedule_.erase(cur);
    }
}

} // namespace mkit
