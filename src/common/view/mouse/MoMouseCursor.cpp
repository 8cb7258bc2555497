/*
 * Carries the current graphic as a child and ties dragging to the stage: arriving starts it,
 * leaving stops it and takes the graphic out. The graphic must therefore be imported again before
 * the next showing.
 */
#include "common/view/mouse/MoMouseCursor.h"

#include "engine/display/Stage.h"

namespace common {

MoMouseCursor::MoMouseCursor() {
    setMouseEnabled(false);
    setMouseChildren(false);
}

void MoMouseCursor::initialize() {
    addEventListener(engine::Event::ADDED_TO_STAGE, engine::bind(this, &MoMouseCursor::onAdded));
    addEventListener(engine::Event::REMOVED_FROM_STAGE,
                     engine::bind(this, &MoMouseCursor::onRemoved));
}

void MoMouseCursor::importDisplayObject(std::shared_ptr<engine::DisplayObject> disobj) {
    // The graphic is removed only if it is still a child here, as it may have been given another
    // parent.
    if (disobj_ && disobj_->parent() == this)
        removeChild(disobj_);
    disobj_ = std::move(disobj);
    if (disobj_)
        addChild(disobj_);
}

void MoMouseCursor::onAdded(engine::Event& e) {
    if (e.target() != this)
        return;
    auto* s = stage();
    engine::Point p{s->stageMouseX(), s->stageMouseY()};
    // moveTo() works in the parent's coordinates, so the stage position is converted first.
    if (parent())
        p = parent()->globalToLocal(p);
    moveTo(p.x, p.y);
    startMoveDrag(true);
}

void MoMouseCursor::onRemoved(engine::Event& e) {
    if (e.target() != this)
        return;
    if (disobj_ && disobj_->parent() == this)
        removeChild(disobj_);
    stopMoveDrag();
}

} // namespace common
