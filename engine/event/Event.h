#pragma once
// The base event: a type text, bubbling and cancel flags, and the propagation state that
// EventDispatcher fills in while the event travels.
#include <memory>
#include <string>

namespace engine {

class EventDispatcher;

class Event {
public:
    enum class Phase { None = 0, Capturing = 1, AtTarget = 2, Bubbling = 3 };

    // Event types of the engine.
    static constexpr const char* ADDED = "added";
    static constexpr const char* ADDED_TO_STAGE = "addedToStage";
    static constexpr const char* REMOVED = "removed";
    static constexpr const char* REMOVED_FROM_STAGE = "removedFromStage";
    static constexpr const char* ENTER_FRAME = "enterFrame";
    static constexpr const char* RENDER = "render";
    static constexpr const char* RESIZE = "resize";
    static constexpr const char* COMPLETE = "complete";
    static constexpr const char* CHANGE = "change";
    static constexpr const char* OPEN = "open";
    static constexpr const char* CLOSE = "close";
    static constexpr const char* CONNECT = "connect";
    static constexpr const char* CANCEL = "cancel";
    static constexpr const char* SELECT = "select";
    static constexpr const char* SCROLL = "scroll";
    static constexpr const char* ACTIVATE = "activate";
    static constexpr const char* DEACTIVATE = "deactivate";
    static constexpr const char* INIT = "init";
    static constexpr const char* IO_ERROR = "ioError";
    static constexpr const char* PROGRESS = "progress";
    static constexpr const char* SOUND_COMPLETE = "soundComplete";
    static constexpr const char* SECURITY_ERROR = "securityError";
    static constexpr const char* FRAME_CONSTRUCTED = "frameConstructed";

    explicit Event(std::string type, bool bubbles = false, bool cancelable = false);
    virtual ~Event() = default;
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;

    const std::string& type() const { return type_; }
    bool bubbles() const { return bubbles_; }
    bool cancelable() const { return cancelable_; }
    Phase eventPhase() const { return phase_; }
    // Non-owning. An event kept after its dispatch (or copied by a listener) reads nullptr once
    // the dispatcher is gone, when that dispatcher was owned by a std::shared_ptr.
    EventDispatcher* target() const { return live(target_, targetRef_); }
    EventDispatcher* currentTarget() const { return live(currentTarget_, currentRef_); }

    void stopPropagation() { stopped_ = true; }
    void stopImmediatePropagation() { stopped_ = stoppedNow_ = true; }
    void preventDefault() {
        if (cancelable_)
            prevented_ = true;
    }
    bool isDefaultPrevented() const { return prevented_; }
    bool propagationStopped() const { return stopped_; }

    template <class T> T* as() { return dynamic_cast<T*>(this); }
    template <class T> const T* as() const { return dynamic_cast<const T*>(this); }

private:
    friend class EventDispatcher;
    std::string type_;
    bool bubbles_;
    bool cancelable_;
    Phase phase_ = Phase::None;
    // A weak reference (empty for a dispatcher not owned by a shared_ptr) tells whether the
    // plain pointer beside it may still be used.
    struct Ref {
        std::weak_ptr<EventDispatcher> weak;
        bool tracked = false;
    };
    static EventDispatcher* live(EventDispatcher* p, const Ref& r) {
        return p && r.tracked && r.weak.expired() ? nullptr : p;
    }
    EventDispatcher* target_ = nullptr;
    EventDispatcher* currentTarget_ = nullptr;
    Ref targetRef_, currentRef_;
    bool stopped_ = false;
    bool stoppedNow_ = false;
    bool prevented_ = false;
};

} // namespace engine
