/*
 * Adds listeners to dispatchers and notes what each removal will need. Dispatchers are held
 * weakly, so one that has gone is skipped at clean-up.
 */
#include "engine/app/EventMap.h"

#include <algorithm>

namespace engine::app {

void EventMap::mapListener(const std::shared_ptr<EventDispatcher>& target, const std::string& type,
                           EventDispatcher::Listener listener, bool useCapture, int priority) {
    if (!target)
        return;
    // The key is read first, since the move below may leave `listener` empty.
    CallbackKey k = listener.key();
    target->addEventListener(type, std::move(listener), useCapture, priority);
    entries_.push_back({target, type, k, useCapture});
}

void EventMap::unmapListener(const std::shared_ptr<EventDispatcher>& target,
                             const std::string& type, const CallbackKey& key, bool useCapture) {
    if (!target)
        return;
    target->removeEventListener(type, key, useCapture);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) {
                                      // An expired target locks to null and never equals `target`,
                                      // so its entry stays until unmapListeners().
                                      return e.target.lock() == target && e.type == type &&
                                             e.key == key && e.capture == useCapture;
                                  }),
                   entries_.end());
}

void EventMap::unmapListeners() {
    // The list is emptied before the removals, so a call back into this map meets no
    // half-processed entries.
    auto entries = std::move(entries_);
    entries_.clear();
    for (auto& e : entries)
        if (auto t = e.target.lock())
            t->removeEventListener(e.type, e.key, e.capture);
}

} // namespace engine::app
