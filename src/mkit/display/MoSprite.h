#pragma once
// The display container every display class of the game derives from. On top of a Sprite it
// keeps a record of the listeners registered through it (so `removeAllEventListener` drops them
// all), relative and absolute moves, dragging that follows the mouse inside optional bounds, and
// `dispose()`, which tears it out of the tree and disposes its disposable children.
//
// The record (a ListenerRecord member) sees what is registered through MoSprite's own
// addEventListener / removeEventListener, typed listeners included; listeners added through a
// base-class reference are the adder's to remove. It is keyed by (type, listener key); the capture
// flag and the priority are not part of the key. It holds the listener strongly while the pair
// is recorded.
//
// Dragging listens for mouse moves on the stage the object is on, through a listener that holds
// the object weakly. A drag survives leaving the stage (moves off the stage change nothing) and
// ends with stopMoveDrag (ignored off the stage, as startMoveDrag is) or dispose, which always
// ends it. dispose also ends the object's tweens.
#include "engine/core/Geometry.h"
#include "engine/display/Sprite.h"
#include "mkit/display/ListenerRecord.h"
#include "mkit/interfaces/IDispose.h"

#include <optional>
#include <string>

namespace engine {
class Stage;
}

namespace mkit {

class MoSprite : public engine::Sprite, public IDispose {
public:
    using Listener = engine::EventDispatcher::Listener;

    MoSprite() = default;
    ~MoSprite() override;

    void addEventListener(const std::string& type, Listener listener, bool useCapture = false,
                          int priority = 0);
    void removeEventListener(const std::string& type, const Listener& listener,
                             bool useCapture = false);
    void removeEventListener(const std::string& type, const engine::CallbackKey& key,
                             bool useCapture = false);
    template <class E, class = std::enable_if_t<std::is_base_of_v<engine::Event, E> &&
                                                !std::is_same_v<engine::Event, E>>>
    void addEventListener(const std::string& type, engine::Callback<E&> listener,
                          bool useCapture = false, int priority = 0) {
        record_.add(type, listener);
        engine::Sprite::addEventListener<E>(type, std::move(listener), useCapture, priority);
    }
    template <class E, class = std::enable_if_t<std::is_base_of_v<engine::Event, E> &&
                                                !std::is_same_v<engine::Event, E>>>
    void removeEventListener(const std::string& type, const engine::Callback<E&>& listener,
                             bool useCapture = false) {
        removeEventListener(type, listener.key(), useCapture);
    }
    // Unregisters every recorded listener, for both phases; the record ends empty.
    virtual void removeAllEventListener();
    // Recorded (type, listener) pairs.
    std::size_t recordedListeners() const;

    void move(double dx, double dy);
    void moveTo(double x, double y);
    // Exists and has no effect.
    void moveToGlobal(double x, double y);
    bool inStage() const { return onStage(); }

    void startMoveDrag(bool lockCenter = false, std::optional<engine::Rectangle> bounds = {},
                       int lockDragX = 0, int lockDragY = 0);
    void stopMoveDrag();
    bool dragging() const { return dragging_; }

    void dispose() override;

private:
    void onDragMove(engine::Event& e);
    void endDrag();

    ListenerRecord record_;
    std::optional<engine::Rectangle> dragBounds_;
    double dragOffsetX_ = 0, dragOffsetY_ = 0;
    bool dragging_ = false;
    std::weak_ptr<engine::Stage> dragStage_;
};

} // namespace mkit
