// Mouse and keyboard input of the stage: picking, over/out and roll events, clicks, the wheel,
// keyboard focus and Tab order.
//
// Picking walks the tree from the top of the stacking order down and takes the first object whose
// shape holds the point:
//  * invisible objects and everything under them are skipped; a scrollRect clips its subtree;
//  * a Shape, Bitmap or other non-interactive object passes the hit to its nearest interactive
//    ancestor; when that ancestor has mouseEnabled off, the point falls through to what lies below;
//  * an interactive object with mouseEnabled off is never the target (its interactive children
//    still are);
//  * a container with mouseChildren off is the target for a hit anywhere in its subtree;
//  * a Sprite with a hitArea is hit only where the hitArea's shape is (its own drawing and its
//    plain children no longer count; interactive children still do);
//  * an interactive object whose takesMouseAt() refuses the point is skipped with its subtree
//    (pictures that take the mouse only over their visible pixels);
//  * nothing hit: the stage is the target.
//
// Event order when the pointer moves from A to B: "mouseOut" on A (bubbles, relatedObject B),
// "rollOut" on each object that left the pointer's ancestor chain (innermost first), "rollOver" on
// each object that entered it (outermost first), then "mouseOver" on B (bubbles, relatedObject A).
// The stage takes no over/out or roll events of its own; only the bubbling ones reach it.
//
// Everything is dispatched along snapshots of the paths (strong pointers taken before the first
// listener runs), and state is updated before listeners run, so listeners may remove the target,
// its siblings or themselves.
#include "engine/core/Loop.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

#include "engine/core/WeakCall.h"
#include <algorithm>
#include <functional>

namespace engine {
namespace {

constexpr double kDoubleClickMs = 500;
constexpr std::uint32_t kTab = 9;

enum class HitKind { None, Passive, Target };
struct Hit {
    HitKind kind = HitKind::None;
    InteractiveObject* target = nullptr;
};

// The point in the child's own space, or false when the child's transform or scrollRect excludes
// it.
bool toChildSpace(const DisplayObject& c, Point parentLocal, Point& out) {
    Matrix m = c.matrix();
    if (c.scrollRect())
        m = Matrix::translation(-c.scrollRect()->x, -c.scrollRect()->y).concat(m);
    if (!m.invertible())
        return false;
    out = m.inverted().apply(parentLocal);
    if (c.scrollRect() && !c.scrollRect()->contains(out.x, out.y))
        return false;
    return true;
}

bool ownContentHit(const DisplayObject& o, Point local) {
    if (auto* s = dynamic_cast<const Sprite*>(&o))
        return s->graphics().hitTest(local);
    if (dynamic_cast<const DisplayContainer*>(&o))
        return o.DisplayObject::hitTestContent(local, true);
    return o.hitTestContent(local, true);
}

Hit pick(DisplayObject& o, Point local, Point global) {
    auto* io = dynamic_cast<InteractiveObject*>(&o);
    auto* c = dynamic_cast<DisplayContainer*>(&o);
    if (io && !io->takesMouseAt(local))
        return {};
    if (!c) {
        if (!ownContentHit(o, local))
            return {};
        if (!io)
            return {HitKind::Passive, nullptr};
        return io->mouseEnabled() ? Hit{HitKind::Target, io} : Hit{};
    }
    auto* sprite = dynamic_cast<Sprite*>(&o);
    std::shared_ptr<DisplayObject> hitArea = sprite ? sprite->hitArea() : nullptr;
    if (hitArea.get() == &o)
        hitArea.reset();
    if (!c->mouseChildren()) {
        if (!c->mouseEnabled())
            return {};
        bool hit = hitArea ? hitArea->hitTestPoint(global.x, global.y, true)
                           : c->hitTestContent(local, true);
        return hit ? Hit{HitKind::Target, c} : Hit{};
    }
    const auto& kids = c->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        DisplayObject& k = **it;
        if (!k.visible() || &k == hitArea.get())
            continue;
        Point p;
        if (!toChildSpace(k, local, p))
            continue;
        Hit h = pick(k, p, global);
        if (h.kind == HitKind::Target)
            return h;
        // A plain child stands for this container; with a hitArea only that area counts.
        if (h.kind == HitKind::Passive && !hitArea && c->mouseEnabled())
            return {HitKind::Target, c};
    }
    if (!c->mouseEnabled())
        return {};
    bool hit = hitArea ? hitArea->hitTestPoint(global.x, global.y, true) : ownContentHit(o, local);
    return hit ? Hit{HitKind::Target, c} : Hit{};
}

// The object and its ancestors, root (the stage) first.
std::vector<std::shared_ptr<InteractiveObject>> chainOf(InteractiveObject* obj) {
    std::vector<std::shared_ptr<InteractiveObject>> out;
    for (DisplayObject* o = obj; o; o = o->parent())
        if (auto sp = std::dynamic_pointer_cast<InteractiveObject>(o->weak_from_this().lock()))
            out.push_back(std::move(sp));
    std::reverse(out.begin(), out.end());
    return out;
}

void collectTabbable(const std::shared_ptr<DisplayObject>& o,
                     std::vector<std::shared_ptr<InteractiveObject>>& out) {
    if (!o->visible())
        return;
    auto io = std::dynamic_pointer_cast<InteractiveObject>(o);
    if (io && io->tabEnabled())
        out.push_back(io);
    auto* c = dynamic_cast<DisplayContainer*>(o.get());
    if (c && c->tabChildren())
        for (auto& k : c->children())
            collectTabbable(k, out);
}

} // namespace

Stage::HoverTicker::~HoverTicker() {
    if (handler && Loop::exists() && Loop::current().serial() == loopSerial)
        Loop::current().removeFrameHandler(handler);
}

std::shared_ptr<InteractiveObject> Stage::objectUnderPoint(double x, double y) {
    Hit h = pick(*this, {x, y}, {x, y});
    if (h.kind == HitKind::Target && h.target)
        if (auto sp =
                std::dynamic_pointer_cast<InteractiveObject>(h.target->weak_from_this().lock()))
            return sp;
    return std::static_pointer_cast<InteractiveObject>(shared_from_this());
}

std::shared_ptr<InteractiveObject> Stage::pickTarget(double x, double y) {
    pickedRevision_ = revision();
    return objectUnderPoint(x, y);
}

void Stage::sendMouse(const std::shared_ptr<InteractiveObject>& target, const char* type,
                      bool bubbles, int delta, const std::shared_ptr<InteractiveObject>& related) {
    if (!target)
        return;
    Point local = target->globalToLocal({mouseX_, mouseY_});
    MouseEvent e(type, bubbles, local.x, local.y, mouseX_, mouseY_, buttonDown_, delta);
    e.ctrlKey = mods_.ctrl;
    e.shiftKey = mods_.shift;
    e.altKey = mods_.alt;
    e.relatedObject = related;
    target->dispatchEvent(e);
}

void Stage::updateHover(bool force) {
    auto self = std::static_pointer_cast<InteractiveObject>(shared_from_this());
    std::shared_ptr<InteractiveObject> target;
    if (pointerInside_)
        target = pickTarget(mouseX_, mouseY_);
    if (target == self)
        target.reset(); // the stage itself takes no over/out
    auto old = hover_.lock();
    if (target == old && !force)
        return;
    std::vector<std::shared_ptr<InteractiveObject>> oldChain;
    for (auto& w : rolled_)
        if (auto o = w.lock())
            oldChain.push_back(std::move(o));
    std::vector<std::shared_ptr<InteractiveObject>> newChain;
    if (target)
        newChain = chainOf(target.get());
    if (!newChain.empty() && newChain.front() == self)
        newChain.erase(newChain.begin());
    std::size_t common = 0;
    while (common < oldChain.size() && common < newChain.size() &&
           oldChain[common] == newChain[common])
        ++common;
    // The new state is in place before any listener runs.
    hover_ = target;
    rolled_.assign(newChain.begin(), newChain.end());
    if (target == old)
        return;
    if (old)
        sendMouse(old, MouseEvent::MOUSE_OUT, true, 0, target);
    for (std::size_t i = oldChain.size(); i > common; --i)
        sendMouse(oldChain[i - 1], MouseEvent::ROLL_OUT, false, 0, target);
    for (std::size_t i = common; i < newChain.size(); ++i)
        sendMouse(newChain[i], MouseEvent::ROLL_OVER, false, 0, old);
    if (target)
        sendMouse(target, MouseEvent::MOUSE_OVER, true, 0, old);
}

void Stage::ensureHoverTicker() {
    if (!Loop::exists())
        return;
    Loop& loop = Loop::current();
    if (hoverTicker_.handler && hoverTicker_.loopSerial == loop.serial())
        return;
    hoverTicker_.loopSerial = loop.serial();
    // After enter-frame (order 0) and before drawing (100): the tree is as it will be shown.
    hoverTicker_.handler =
        loop.addFrameHandler(50, weakCall(this, &Stage::hoverTick), "mouseHover");
}

void Stage::hoverTick() {
    if (!pointerInside_ || revision() == pickedRevision_)
        return;
    updateHover(false);
}

void Stage::injectMouseMove(double x, double y) {
    auto keepStage = weak_from_this().lock(); // a listener may drop the stage's last owner
    mouseX_ = x;
    mouseY_ = y;
    pointerInside_ = true;
    ensureHoverTicker();
    updateHover(false);
    auto target = hover_.lock();
    if (!target)
        target = std::static_pointer_cast<InteractiveObject>(shared_from_this());
    sendMouse(target, MouseEvent::MOUSE_MOVE, true);
}

void Stage::focusOnClick(const std::shared_ptr<InteractiveObject>& target) {
    std::shared_ptr<InteractiveObject> next;
    for (auto& o : chainOf(target.get()))
        if (o.get() != this && o->acceptsFocusOnClick())
            next = o; // the innermost one wins
    auto cur = focus();
    if (next == cur)
        return;
    if (cur) {
        FocusEvent change(FocusEvent::MOUSE_FOCUS_CHANGE, true, true);
        change.relatedObject = next;
        if (!cur->dispatchEvent(change))
            return;
    }
    setFocus(next);
}

void Stage::injectMouseDown(double x, double y, int button) {
    auto keepStage = weak_from_this().lock(); // a listener may drop the stage's last owner
    if (x != mouseX_ || y != mouseY_ || !pointerInside_)
        injectMouseMove(x, y);
    auto target = pickTarget(x, y);
    if (button == 0) {
        buttonDown_ = true;
        pressed_ = target;
        focusOnClick(target);
        sendMouse(target, MouseEvent::MOUSE_DOWN, true);
    } else if (button == 2) {
        rightPressed_ = target;
        sendMouse(target, MouseEvent::RIGHT_MOUSE_DOWN, true);
    } else {
        middlePressed_ = target;
        sendMouse(target, "middleMouseDown", true);
    }
}

void Stage::injectMouseUp(double x, double y, int button) {
    auto keepStage = weak_from_this().lock(); // a listener may drop the stage's last owner
    if (x != mouseX_ || y != mouseY_ || !pointerInside_)
        injectMouseMove(x, y);
    auto target = pickTarget(x, y);
    if (button == 0) {
        buttonDown_ = false;
        auto pressed = pressed_.lock();
        pressed_.reset();
        sendMouse(target, MouseEvent::MOUSE_UP, true);
        if (!pressed || pressed != target)
            return;
        double now = Loop::exists() ? Loop::current().now() : 0;
        bool dbl = target->doubleClickEnabled() && lastClicked_.lock() == target &&
                   now - lastClickTime_ <= kDoubleClickMs;
        if (dbl) {
            lastClicked_.reset();
            lastClickTime_ = -1e9;
            sendMouse(target, MouseEvent::DOUBLE_CLICK, true);
        } else {
            lastClicked_ = target;
            lastClickTime_ = now;
            sendMouse(target, MouseEvent::CLICK, true);
        }
    } else if (button == 2) {
        auto pressed = rightPressed_.lock();
        rightPressed_.reset();
        sendMouse(target, MouseEvent::RIGHT_MOUSE_UP, true);
        if (pressed && pressed == target)
            sendMouse(target, MouseEvent::RIGHT_CLICK, true);
    } else {
        auto pressed = middlePressed_.lock();
        middlePressed_.reset();
        sendMouse(target, "middleMouseUp", true);
        if (pressed && pressed == target)
            sendMouse(target, "middleClick", true);
    }
}

void Stage::injectMouseWheel(double x, double y, int delta) {
    auto keepStage = weak_from_this().lock(); // a listener may drop the stage's last owner
    if (x != mouseX_ || y != mouseY_ || !pointerInside_)
        injectMouseMove(x, y);
    sendMouse(pickTarget(x, y), MouseEvent::MOUSE_WHEEL, true, delta);
}

void Stage::injectMouseLeave() {
    auto keepStage = weak_from_this().lock(); // a listener may drop the stage's last owner
    pointerInside_ = false;
    updateHover(false);
    MouseEvent e(MouseEvent::MOUSE_LEAVE, false, mouseX_, mouseY_, mouseX_, mouseY_, buttonDown_);
    dispatchEvent(e);
}

std::shared_ptr<InteractiveObject> Stage::keyTarget() {
    auto f = focus();
    if (f && f->stage() != this) {
        setFocus(nullptr); // it left the stage
        f.reset();
    }
    if (f)
        return f;
    return std::static_pointer_cast<InteractiveObject>(shared_from_this());
}

void Stage::injectKeyDown(std::uint32_t keyCode, std::uint32_t charCode, KeyModifiers mods) {
    auto keepStage = weak_from_this().lock(); // a listener may drop the stage's last owner
    mods_ = mods;
    KeyboardEvent e(KeyboardEvent::KEY_DOWN, keyCode, charCode, mods.ctrl, mods.shift, mods.alt);
    bool go = keyTarget()->dispatchEvent(e);
    if (go && keyCode == kTab)
        moveFocusByTab(mods.shift);
}

void Stage::injectKeyUp(std::uint32_t keyCode, std::uint32_t charCode, KeyModifiers mods) {
    auto keepStage = weak_from_this().lock(); // a listener may drop the stage's last owner
    mods_ = mods;
    KeyboardEvent e(KeyboardEvent::KEY_UP, keyCode, charCode, mods.ctrl, mods.shift, mods.alt);
    keyTarget()->dispatchEvent(e);
}

void Stage::injectTextInput(const std::string& utf8) {
    auto keepStage = weak_from_this().lock(); // a listener may drop the stage's last owner
    if (utf8.empty())
        return;
    TextEvent e(TextEvent::TEXT_INPUT, utf8);
    keyTarget()->dispatchEvent(e);
}

void Stage::injectTextEditing(const std::string& utf8, int cursor, int length) {
    auto keepStage = weak_from_this().lock(); // a listener may drop the stage's last owner
    TextEvent e(TextEvent::TEXT_EDITING, utf8, cursor, length);
    keyTarget()->dispatchEvent(e);
}

// Tab order: objects with a tabIndex (0 or more) first, by tabIndex, then the others; ties in
// tree order. The order wraps around at both ends.
void Stage::moveFocusByTab(bool backwards) {
    std::vector<std::shared_ptr<InteractiveObject>> all;
    for (auto& k : children())
        collectTabbable(k, all);
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        int ia = a->tabIndex() < 0 ? INT32_MAX : a->tabIndex();
        int ib = b->tabIndex() < 0 ? INT32_MAX : b->tabIndex();
        return ia < ib;
    });
    if (all.empty())
        return;
    auto cur = focus();
    auto it = std::find(all.begin(), all.end(), cur);
    std::shared_ptr<InteractiveObject> next;
    int n = static_cast<int>(all.size());
    if (it == all.end()) {
        next = backwards ? all.back() : all.front();
    } else {
        int i = static_cast<int>(it - all.begin());
        next = all[((backwards ? i - 1 : i + 1) % n + n) % n];
    }
    if (next == cur)
        return;
    FocusEvent change(FocusEvent::KEY_FOCUS_CHANGE, true, true);
    change.relatedObject = next;
    change.shiftKey = backwards;
    if (!keyTarget()->dispatchEvent(change))
        return;
    setFocus(next);
}

} // namespace engine
