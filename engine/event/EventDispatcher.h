#pragma once
// DOM-style event dispatch: listeners per type with priorities, a capture flag, and
// stopPropagation / stopImmediatePropagation. Display objects extend the path with their
// ancestors (capture -> target -> bubble).
//
// Each node's listener list is copied on write: a dispatch walks the list as it was when the
// dispatch reached the node, so a listener added during the dispatch waits for the next one, and
// a listener removed during the dispatch is not called any more.
#include "engine/core/Callback.h"
#include "engine/event/Event.h"

#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace engine {

class EventDispatcher : public std::enable_shared_from_this<EventDispatcher> {
public:
    using Listener = Callback<Event&>;

    EventDispatcher() = default;
    virtual ~EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Adding the same listener (same key) for the same type and phase again keeps one entry.
    // Not virtual: a class that wants to know its listeners keeps its own record (MoSprite).
    // Listeners are held as given; engine::bind makes one that holds its object weakly.
    void addEventListener(const std::string& type, Listener listener, bool useCapture = false,
                          int priority = 0);
    void removeEventListener(const std::string& type, const Listener& listener,
                             bool useCapture = false);
    void removeEventListener(const std::string& type, const CallbackKey& key,
                             bool useCapture = false);

    // A listener taking a derived event type: called only for events of that type.
    template <class E,
              class = std::enable_if_t<std::is_base_of_v<Event, E> && !std::is_same_v<Event, E>>>
    void addEventListener(const std::string& type, Callback<E&> listener, bool useCapture = false,
                          int priority = 0) {
        addEventListener(type, narrow(std::move(listener)), useCapture, priority);
    }
    template <class E,
              class = std::enable_if_t<std::is_base_of_v<Event, E> && !std::is_same_v<Event, E>>>
    void removeEventListener(const std::string& type, const Callback<E&>& listener,
                             bool useCapture = false) {
        removeEventListener(type, listener.key(), useCapture);
    }

    bool hasEventListener(const std::string& type) const;
    bool hasListener(const std::string& type, const CallbackKey& key, bool useCapture) const;
    // Whether this node or (for display objects) an ancestor listens for the type.
    virtual bool willTrigger(const std::string& type) const { return hasEventListener(type); }

    // Dispatches the event with this object as target. Returns false when the default was
    // prevented. Exceptions thrown by listeners propagate to the caller (the loop logs them).
    virtual bool dispatchEvent(Event& event);

    template <class T> std::shared_ptr<T> self() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

protected:
    // Calls this node's listeners of the event's phase. Used by propagation along a path.
    void notify(Event& event, bool capturePhase);
    static void prepare(Event& event, EventDispatcher* target);
    static void setPhase(Event& event, Event::Phase phase, EventDispatcher* current) {
        event.phase_ = phase;
        event.currentTarget_ = current;
        track(event.currentRef_, current);
    }
    // Hook for subclasses that track which types they listen to (enter-frame broadcasting).
    virtual void listenersChanged(const std::string& /*type*/) {}

private:
    struct Entry {
        Listener fn;
        int priority;
        bool capture;
        bool removed = false;
    };
    using List = std::vector<std::shared_ptr<Entry>>;

    template <class E> static Listener narrow(Callback<E&> cb) {
        auto key = cb.key();
        return Listener::withKey(key, [cb](Event& e) {
            if (auto* d = dynamic_cast<E*>(&e))
                cb(*d);
        });
    }
    static void track(Event::Ref& ref, EventDispatcher* d) {
        ref.weak = d ? d->weak_from_this() : std::weak_ptr<EventDispatcher>();
        ref.tracked = !ref.weak.expired();
    }
    void eraseWhere(const std::string& type, const CallbackKey& key, bool capture);

    std::unordered_map<std::string, std::shared_ptr<const List>> listeners_;
};

} // namespace engine
