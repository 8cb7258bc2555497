/*
 * Keeps a fixed set of slots for passes, where id 0 marks a free one. begin fills the first free
 * slot, find and end look a pass up by its id, and startSilent hands over the silent passes once
 * audio can run.
 */
#include "engine/platform/web/WebVoices.h"

#include <algorithm>

namespace engine::web {

// With offset 500, start 1000 and length 3000, `now` = 2000 gives 1500 and `now` = 9000 gives
// 3000; a `now` before the start gives the offset.
double Voice::position(double now) const {
    return std::min(offsetMs + std::max(0.0, now - startedAt), lengthMs);
}

WebVoices::WebVoices(int slots) : slots_(static_cast<std::size_t>(std::max(0, slots))) {}

int WebVoices::busy() const {
    return static_cast<int>(
        std::count_if(slots_.begin(), slots_.end(), [](const Voice& v) { return v.id != 0; }));
}

std::uint32_t WebVoices::begin(double offsetMs, double lengthMs, double now, bool sounding) {
    auto free =
        std::find_if(slots_.begin(), slots_.end(), [](const Voice& v) { return v.id == 0; });
    if (free == slots_.end())
        return 0;
    if (next_ == 0) // after 2^32 - 1 passes
        next_ = 1;
    free->id = next_++;
    free->offsetMs = offsetMs;
    free->startedAt = now;
    free->lengthMs = lengthMs;
    free->sounding = sounding;
    return free->id;
}

Voice* WebVoices::find(std::uint32_t id) {
    // Free slots hold id 0, so searching for it would return one of them.
    if (id == 0)
        return nullptr;
    auto it =
        std::find_if(slots_.begin(), slots_.end(), [id](const Voice& v) { return v.id == id; });
    return it == slots_.end() ? nullptr : &*it;
}

void WebVoices::end(std::uint32_t id) {
    if (Voice* v = find(id))
        *v = Voice{};
}

std::vector<WebVoices::Start> WebVoices::startSilent(double now) {
    std::vector<Start> starts;
    for (Voice& v : slots_) {
        if (v.id == 0 || v.sounding)
            continue;
        const double at = v.position(now);
        if (at >= v.lengthMs)
            continue; // its end is due on the loop
        // Marked here, so a second call does not start the pass again.
        v.sounding = true;
        starts.push_back({v.id, at});
    }
    return starts;
}

} // namespace engine::web
