/*
 * Keeps listeners per type in lists that are replaced, not edited, and walks them during a
 * dispatch. addEventListener and eraseWhere build a new list and put it in the map, while notify
 * holds the list it started with. Old and new lists share their entries, so the removed mark set
 * in eraseWhere is also seen by a walk already under way. dispatchEvent runs prepare, notify and
 * setPhase in that order, as notify relies on the stop flags prepare has reset.
 */
#include "engine/event/EventDispatcher.h"

#include <algorithm>

namespace engine {

void EventDispatcher::addEventListener(const std::string& type, Listener listener, bool useCapture,
                                       int priority) {
    if (!listener)
        return;
    auto& slot = listeners_[type];
    if (slot) {
        for (auto& e : *slot)
            if (e->capture == useCapture && e->fn.key() == listener.key())
                return;
    }
    // A running notify may hold the old list, so the change goes into a copy; the copy holds
    // pointers to the same entries.
    auto next = slot ? std::make_shared<List>(*slot) : std::make_shared<List>();
    auto entry = std::make_shared<Entry>(Entry{std::move(listener), priority, useCapture});
    // Higher priority first; equal priorities in the order they were added.
    auto pos = std::find_if(next->begin(), next->end(),
                            [&](const auto& e) { return e->priority < priority; });
    // With priorities 5, 0, 0 in the list, a new 3 lands behind the 5 and a new 0 at the end.
    next->insert(pos, std::move(entry));
    slot = std::move(next);
    // The hook runs after the map is updated, so an override that asks hasEventListener sees the
    // new state.
    listenersChanged(type);
}

void EventDispatcher::eraseWhere(const std::string& type, const CallbackKey& key, bool capture) {
    auto it = listeners_.find(type);
    if (it == listeners_.end() || !it->second)
        return;
    const List& cur = *it->second;
    auto found = std::find_if(cur.begin(), cur.end(), [&](const auto& e) {
        return e->capture == capture && e->fn.key() == key;
    });
    if (found == cur.end())
        return;
    (*found)->removed = true;
    // The mark set above is what drops the entry here, and what makes a walk over the old list
    // skip it.
    auto next = std::make_shared<List>();
    next->reserve(cur.size());
    for (auto& e : cur)
        if (!e->removed)
            next->push_back(e);
    // Erasing the type with its last listener keeps empty lists out of the map.
    if (next->empty())
        listeners_.erase(it);
    else
        it->second = std::move(next);
    listenersChanged(type);
}

void EventDispatcher::removeEventListener(const std::string& type, const Listener& listener,
                                          bool useCapture) {
    eraseWhere(type, listener.key(), useCapture);
}

void EventDispatcher::removeEventListener(const std::string& type, const CallbackKey& key,
                                          bool useCapture) {
    eraseWhere(type, key, useCapture);
}

// An expired listener still counts until a notify for the type meets it and sweeps it out.
bool EventDispatcher::hasEventListener(const std::string& type) const {
    auto it = listeners_.find(type);
    return it != listeners_.end() && it->second && !it->second->empty();
}

bool EventDispatcher::hasListener(const std::string& type, const CallbackKey& key,
                                  bool useCapture) const {
    auto it = listeners_.find(type);
    if (it == listeners_.end() || !it->second)
        return false;
    for (auto& e : *it->second)
        if (e->capture == useCapture && e->fn.key() == key)
            return true;
    return false;
}

// Clears the stop and prevent flags as well, so one event object can be dispatched again.
void EventDispatcher::prepare(Event& event, EventDispatcher* target) {
    event.target_ = target;
    event.currentTarget_ = target;
    track(event.targetRef_, target);
    event.currentRef_ = event.targetRef_;
    event.phase_ = Event::Phase::AtTarget;
    event.stopped_ = event.stoppedNow_ = event.prevented_ = false;
}

void EventDispatcher::notify(Event& event, bool capturePhase) {
    auto it = listeners_.find(event.type());
    if (it == listeners_.end() || !it->second)
        return;
    std::shared_ptr<const List> snapshot = it->second; // keeps the entries alive
    // Keep this node alive while its listeners run (a listener may drop the last owner).
    std::shared_ptr<EventDispatcher> keep = weak_from_this().lock();
    bool sawExpired = false;
    for (const auto& e : *snapshot) {
        // The mark is read at each step because a listener called earlier in this loop may have
        // removed this one.
        if (e->removed || e->capture != capturePhase)
            continue;
        if (e->fn.expired()) {
            sawExpired = true;
            continue;
        }
        e->fn(event);
        // Plain stopPropagation does not end this loop; the node's remaining listeners still run.
        if (event.stoppedNow_)
            break;
    }
    if (sawExpired) {
        // Looked up again because listeners may have changed the map and left the first iterator
        // invalid.
        auto cur = listeners_.find(event.type());
        if (cur != listeners_.end() && cur->second) {
            // Keys are gathered first, since eraseWhere replaces or erases the list being read
            // here.
            std::vector<CallbackKey> dead;
            for (auto& e : *cur->second)
                if (e->fn.expired())
                    dead.push_back(e->fn.key());
            for (auto& k : dead) {
                eraseWhere(event.type(), k, false);
                eraseWhere(event.type(), k, true);
            }
        }
    }
}

bool EventDispatcher::dispatchEvent(Event& event) {
    prepare(event, this);
    notify(event, false);
    // Clears the current target but leaves target() set for a caller that reads the event
    // afterwards.
    setPhase(event, Event::Phase::None, nullptr);
    return !event.isDefaultPrevented();
}

} // namespace engine
