/*
 * Pairs each listener added through it with a record for taking it off again. Both mapListener
 * forms write the same kind of entry, so either can be undone singly by key or with the rest on
 * destruction.
 */
#pragma once
// Records listeners added to any dispatcher so that they can all be removed at once (a mediator's
// listeners leave with it).
#include "engine/event/EventDispatcher.h"

#include <memory>
#include <string>
#include <vector>

namespace engine::app {

class EventMap {
public:
    EventMap() = default;
    ~EventMap() { unmapListeners(); }
    EventMap(const EventMap&) = delete;
    EventMap& operator=(const EventMap&) = delete;

    void mapListener(const std::shared_ptr<EventDispatcher>& target, const std::string& type,
                     EventDispatcher::Listener listener, bool useCapture = false, int priority = 0);
    // For listeners that take a specific event class; a null target adds and records nothing.
    template <class E>
    void mapListener(const std::shared_ptr<EventDispatcher>& target, const std::string& type,
                     Callback<E&> listener, bool useCapture = false, int priority = 0) {
        if (!target)
            return;
        CallbackKey k = listener.key();
        target->addEventListener<E>(type, std::move(listener), useCapture, priority);
        entries_.push_back({target, type, k, useCapture});
    }
    void unmapListener(const std::shared_ptr<EventDispatcher>& target, const std::string& type,
                       const CallbackKey& key, bool useCapture = false);
    void unmapListeners();
    // Counts records, including those whose dispatcher has since been destroyed.
    std::size_t size() const { return entries_.size(); }

private:
    // Type, key and capture flag must match those of the registration for the removal to find it.
    struct Entry {
        std::weak_ptr<EventDispatcher> target;
        std::string type;
        CallbackKey key;
        bool capture;
    };
    std::vector<Entry> entries_;
};

} // namespace engine::app
