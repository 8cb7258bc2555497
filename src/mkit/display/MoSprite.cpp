/*
 * Mirrors listener registrations into a record while passing them on to the engine, and moves the
 * object with the mouse during a drag. startMoveDrag fixes an offset between mouse and object and
 * listens on the stage; onDragMove adds that offset to later mouse positions and clamps the
 * result. dispose undoes both, leaves the parent and then passes the call down to disposable
 * children.
 */
#include "mkit/display/MoSprite.h"

#include "engine/display/Stage.h"
#include "engine/tween/Tween.h"

#include <algorithm>

namespace mkit {

MoSprite::~MoSprite() {
    // The stage holds this listener, so it has to be taken off there. The weak pointer skips this
    // when the stage is already gone.
    if (auto s = dragStage_.lock())
        s->removeEventListener(engine::MouseEvent::MOUSE_MOVE,
                               engine::bind(this, &MoSprite::onDragMove));
}

void MoSprite::addEventListener(const std::string& type, Listener listener, bool useCapture,
                                int priority) {
    if (!listener)
        return;
    // Recorded before the listener is moved from on the next line.
    record_.add(type, listener);
    engine::Sprite::addEventListener(type, std::move(listener), useCapture, priority);
}

void MoSprite::removeEventListener(const std::string& type, const Listener& listener,
                                   bool useCapture) {
    removeEventListener(type, listener.key(), useCapture);
}

void MoSprite::removeEventListener(const std::string& type, const engine::CallbackKey& key,
                                   bool useCapture) {
    record_.remove(type, key);
    engine::Sprite::removeEventListener(type, key, useCapture);
}

void MoSprite::removeAllEventListener() {
    // The taken map lives until the loop ends, which keeps the listeners alive while they are
    // unregistered.
    for (auto& [type, list] : record_.take())
        for (auto& l : list) {
            // The record does not say which phase was used, so both are tried.
            engine::Sprite::removeEventListener(type, l.key, false);
            engine::Sprite::removeEventListener(type, l.key, true);
        }
}

std::size_t MoSprite::recordedListeners() const {
    return record_.size();
}

void MoSprite::move(double dx, double dy) {
    setPosition(x() + dx, y() + dy);
}

void MoSprite::moveTo(double x, double y) {
    setPosition(x, y);
}

void MoSprite::moveToGlobal(double, double) {}

void MoSprite::startMoveDrag(bool lockCenter, std::optional<engine::Rectangle> bounds,
                             int lockDragX, int lockDragY) {
    engine::Stage* st = stage();
    if (!st)
        return;
    if (lockCenter) {
        dragOffsetX_ = dragOffsetY_ = 0;
    } else if (lockDragX == 0 && lockDragY == 0) {
        // Keeps the grabbed spot under the mouse: with x at 100 and the mouse at 130 the offset is
        // -30, so a mouse at 150 puts x at 120. The mouse is converted first because x and y are
        // in the parent's coordinates.
        engine::Point m{st->stageMouseX(), st->stageMouseY()};
        if (parent())
            m = parent()->globalToLocal(m);
        dragOffsetX_ = x() - m.x;
        dragOffsetY_ = y() - m.y;
    } else {
        dragOffsetX_ = lockDragX;
        dragOffsetY_ = lockDragY;
    }
    dragBounds_ = bounds;
    auto shared = std::static_pointer_cast<engine::Stage>(st->shared_from_this());
    // After a change of stage the old one would otherwise go on sending moves to this object.
    if (auto old = dragStage_.lock(); old && old != shared)
        old->removeEventListener(engine::MouseEvent::MOUSE_MOVE,
                                 engine::bind(this, &MoSprite::onDragMove));
    dragStage_ = shared;
    // On the stage itself, not in this object's record: removeAllEventListener leaves it.
    shared->addEventListener(engine::MouseEvent::MOUSE_MOVE,
                             engine::bind(this, &MoSprite::onDragMove));
    dragging_ = true;
}

void MoSprite::stopMoveDrag() {
    if (!stage())
        return;
    endDrag();
}

// Works without a current stage, because dragStage_ remembers where the listener was added.
void MoSprite::endDrag() {
    if (auto s = dragStage_.lock())
        s->removeEventListener(engine::MouseEvent::MOUSE_MOVE,
                               engine::bind(this, &MoSprite::onDragMove));
    dragStage_.reset();
    dragging_ = false;
}

void MoSprite::onDragMove(engine::Event& e) {
    engine::Stage* st = stage();
    if (!st)
        return; // off the stage: the drag waits
    auto* m = e.as<engine::MouseEvent>();
    engine::Point p = m ? engine::Point{m->stageX, m->stageY}
                        : engine::Point{st->stageMouseX(), st->stageMouseY()};
    if (parent())
        p = parent()->globalToLocal(p);
    double nx = p.x + dragOffsetX_, ny = p.y + dragOffsetY_;
    // The bounds limit the object's x and y, not its edges, so a picture can reach past them by
    // its own size. With bounds x 0 and width 200, an nx of 220 becomes 200.
    if (dragBounds_) {
        const auto& b = *dragBounds_;
        if (nx < b.x)
            nx = b.x;
        if (nx > b.x + b.width)
            nx = b.x + b.width;
        if (ny < b.y)
            ny = b.y;
        if (ny > b.y + b.height)
            ny = b.y + b.height;
    }
    setPosition(nx, ny);
}

void MoSprite::dispose() {
    // A virtual call, so a derived class can drop further registrations at this point, as NetImg
    // does with its loader's handlers.
    removeAllEventListener();
    stopMoveDrag();
    endDrag(); // also when disposed off the stage: nothing may keep moving a disposed object
    engine::Tween::kill(static_cast<const engine::DisplayObject*>(this));
    if (parent())
        removeFromParent();
    // Children are collected first because a child's dispose may remove it from this object, which
    // would upset a loop over children(). The list also keeps them alive until their turn.
    std::vector<std::shared_ptr<engine::DisplayObject>> disposable;
    for (auto& c : children())
        if (dynamic_cast<IDispose*>(c.get()))
            disposable.push_back(c);
    for (auto& c : disposable)
        if (auto* d = dynamic_cast<IDispose*>(c.get()))
            d->dispose();
}

} // namespace mkit
