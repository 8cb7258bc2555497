/*
 * Changes the child list of a container and keeps parent pointers, stage pointers, damage and
 * revision counts in step with it. An add checks its arguments, takes the child from its old
 * parent, inserts it, then sends events; a removal sends its events first, while the child is
 * still attached, and detaches it afterwards. Listeners run in the middle of both, so the code
 * holds owning pointers and looks at parent and position again after events. Bounds and hit tests
 * walk the same list, taking each child's matrix and scrollRect into account.
 */
#include "engine/display/DisplayContainer.h"

#include "engine/display/Stage.h"

#include <algorithm>
#include <stdexcept>

namespace engine {
namespace {
// Sends an event to an object and then to each of its descendants (for addedToStage and
// removedFromStage), walking a snapshot so listeners may change the tree meanwhile.
void broadcastDown(const std::shared_ptr<DisplayObject>& obj, const char* type) {
    // Each object gets an event of its own, so stopping one does not keep the rest of the subtree
    // from being told.
    Event e(type);
    obj->dispatchEvent(e);
    if (auto* c = dynamic_cast<DisplayContainer*>(obj.get())) {
        // Plain auto copies the vector that children() returns by reference, and the copied shared
        // pointers keep every child alive through the loop.
        auto kids = c->children();
        for (auto& k : kids)
            broadcastDown(k, type);
    }
}
} // namespace

// Children are shared and may outlive the container, so their raw parent and stage pointers are
// cleared here. No events are sent and no damage is recorded.
DisplayContainer::~DisplayContainer() {
    for (auto& c : children_) {
        c->setParent(nullptr);
        if (c->stage() == stage() || stage() == nullptr)
            c->forgetStage();
    }
}

// The limit is inclusive: inserting passes numChildren(), access to an existing child passes
// numChildren() - 1. In an empty container the latter is -1, so even index 0 throws.
void DisplayContainer::checkIndex(int index, int limit) const {
    if (index < 0 || index > limit)
        throw std::out_of_range("child index " + std::to_string(index) + " out of range 0.." +
                                std::to_string(limit));
}

DisplayContainer::Ptr DisplayContainer::addChild(Ptr child) {
    if (!child)
        throw std::invalid_argument("addChild: no child given");
    // A child that is already here is only moved, and the last index it can take is one less than
    // the count. With three children, adding one of them again moves it to index 2, while a new
    // child goes to index 3.
    int n = numChildren();
    if (child->parent() == this)
        n -= 1;
    return addChildAt(std::move(child), n);
}

DisplayContainer::Ptr DisplayContainer::addChildAt(Ptr child, int index) {
    if (!child)
        throw std::invalid_argument("addChildAt: no child given");
    if (child.get() == this)
        throw std::invalid_argument("an object cannot be its own child");
    // Without this check the parent chain would become a cycle, and walks up it, such as root(),
    // would not end.
    if (auto* c = dynamic_cast<DisplayContainer*>(child.get()); c && c->contains(this))
        throw std::invalid_argument("an object cannot be added to one of its own descendants");
    // Reordering within the same parent sends no events and does not touch the stage pointer. The
    // index must then be below numChildren().
    if (child->parent() == this) {
        setChildIndex(child.get(), index);
        return child;
    }
    // Checked before the child leaves its old parent, so a bad index throws with both lists
    // unchanged.
    checkIndex(index, numChildren());
    // Listeners of the events below may drop this container's last owner.
    auto keepSelf = weak_from_this().lock();
    if (child->parent()) {
        child->parent()->removeChild(child.get());
        // A listener of the removal placed it elsewhere: that placement stands (as when a
        // listener moves a child that is being removed), or it would have two parents.
        if (child->parent())
            return child;
    }
    index = std::min(index, numChildren()); // its removal may have shortened this list
    child->willChange();
    children_.insert(children_.begin() + index, child);
    child->setParent(this);
    touchRevision();
    // The child has its parent by now but not yet its stage, so a listener for this event sees the
    // new parent and a null stage().
    Event added(Event::ADDED, true);
    child->dispatchEvent(added);
    // An ADDED listener may have taken the child out again. The stage is set through the whole
    // subtree before the first ADDED_TO_STAGE goes out.
    if (stage() && child->parent() == this) {
        child->setStage(stage());
        broadcastDown(child, Event::ADDED_TO_STAGE);
    }
    return child;
}

DisplayContainer::Ptr DisplayContainer::removeChild(const DisplayObject* child) {
    int i = getChildIndex(child);
    if (i < 0)
        throw std::invalid_argument("removeChild: the object is not a child of this container");
    return removeChildAt(i);
}

// Returns an owning pointer, so the child survives even when this container was its last owner.
DisplayContainer::Ptr DisplayContainer::removeChildAt(int index) {
    checkIndex(index, numChildren() - 1);
    // Listeners of the events below may drop this container's last owner.
    auto keepSelf = weak_from_this().lock();
    Ptr child = children_[index];
    // Sent before anything is detached: listeners can still read parent() and stage(), and the
    // event can travel through the ancestors.
    Event removed(Event::REMOVED, true);
    child->dispatchEvent(removed);
    if (child->stage())
        broadcastDown(child, Event::REMOVED_FROM_STAGE);
    // Listeners may have moved it already.
    auto it = std::find(children_.begin(), children_.end(), child);
    // The child has already left this list, so the rest of the detaching must not be done a second
    // time.
    if (it == children_.end())
        return child;
    // Damage is worked out through the parent chain and needs the stage, so this and
    // setStage(nullptr) must come before the parent pointer is cleared.
    child->willChange();
    child->setStage(nullptr);
    children_.erase(it);
    child->setParent(nullptr);
    touchRevision();
    return child;
}

// Takes the last child each time and reads the count anew, since removal listeners may change the
// list.
void DisplayContainer::removeChildren() {
    while (!children_.empty())
        removeChildAt(numChildren() - 1);
}

DisplayContainer::Ptr DisplayContainer::getChildAt(int index) const {
    checkIndex(index, numChildren() - 1);
    return children_[index];
}

// Looks at direct children only. With duplicate names the lowest index wins; no match gives
// nullptr.
DisplayContainer::Ptr DisplayContainer::getChildByName(const std::string& name) const {
    for (auto& c : children_)
        if (c->name() == name)
            return c;
    return nullptr;
}

int DisplayContainer::getChildIndex(const DisplayObject* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

// The index is the child's final position, counted after it has been taken out. In A B C D, moving
// A to 2 first leaves B C D, then gives B C A D.
void DisplayContainer::setChildIndex(const DisplayObject* child, int index) {
    int from = getChildIndex(child);
    if (from < 0)
        throw std::invalid_argument("setChildIndex: the object is not a child");
    checkIndex(index, numChildren() - 1);
    if (from == index)
        return;
    // Keeps the child alive between erase and insert, when the list no longer holds it.
    Ptr keep = children_[from];
    keep->willChange();
    children_.erase(children_.begin() + from);
    children_.insert(children_.begin() + index, keep);
    touchRevision();
}

void DisplayContainer::swapChildren(const DisplayObject* a, const DisplayObject* b) {
    int i = getChildIndex(a), j = getChildIndex(b);
    if (i < 0 || j < 0)
        throw std::invalid_argument("swapChildren: not a child");
    // Neither object changes parent or stage, so a swap sends no events; both are marked as
    // changed because their stacking differs.
    swapChildrenAt(i, j);
}

void DisplayContainer::swapChildrenAt(int a, int b) {
    checkIndex(a, numChildren() - 1);
    checkIndex(b, numChildren() - 1);
    if (a == b)
        return;
    children_[a]->willChange();
    children_[b]->willChange();
    std::swap(children_[a], children_[b]);
    touchRevision();
}

// Climbs from the object through its parents, so the cost depends on depth and not on the size of
// the subtree. Null gives false.
bool DisplayContainer::contains(const DisplayObject* obj) const {
    for (const DisplayObject* o = obj; o; o = o->parent())
        if (o == this)
            return true;
    return false;
}

// Unites the container's own content with the visible children, each mapped through its matrix.
// The container's own matrix and scrollRect are left to the caller.
Rectangle DisplayContainer::localBounds() const {
    Rectangle r = contentBounds();
    for (auto& c : children_) {
        if (!c->visible())
            continue;
        Rectangle cb = c->localBounds();
        // Clips in the child's space, then shifts the rectangle's origin to zero. Content from 0
        // to 100 under a scrollRect with x 10 and width 50 is cut to 10..60 and lands at 0..50.
        if (c->scrollRect()) {
            cb = cb.intersection(*c->scrollRect());
            cb = Matrix::translation(-c->scrollRect()->x, -c->scrollRect()->y).transformRect(cb);
        }
        r = r.united(c->matrix().transformRect(cb));
    }
    return r;
}

// Tests visible children from the top down and stops at the first hit. Each level maps the point
// into the child's own space, so nested containers repeat the same step.
bool DisplayContainer::hitTestContent(Point local, bool shapeFlag) const {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        auto& c = *it;
        if (!c->visible())
            continue;
        Matrix m = c->matrix();
        if (c->scrollRect())
            m = Matrix::translation(-c->scrollRect()->x, -c->scrollRect()->y).concat(m);
        // A child scaled to zero covers no area and its matrix has no inverse, so it cannot be
        // hit.
        if (!m.invertible())
            continue;
        Point p = m.inverted().apply(local);
        // The point is already in the child's unshifted space, so it can be compared with the
        // scrollRect directly.
        if (c->scrollRect() && !c->scrollRect()->contains(p.x, p.y))
            continue;
        if (c->hitTestContent(p, shapeFlag))
            return true;
    }
    return false;
}

// Sets the container before its children, and recurses because nested containers override this
// too.
void DisplayContainer::setStage(Stage* s) {
    DisplayObject::setStage(s);
    for (auto& c : children_)
        c->setStage(s);
}

} // namespace engine
