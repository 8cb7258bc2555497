/*
 * Holds the placement, look and tree position of a displayed object, and the bounds, hit tests and
 * event dispatch built on them. A setter first drops a call that changes nothing or is NaN where
 * it can tell, then calls willMove() or willChange() while the old state still stands, so that the
 * area covered so far is recorded as damage. Only then does it store the value and raise the
 * revision counters up the parent chain. The matrix is kept beside x, y, scale and rotation, and
 * the setters hold the two in step.
 */
#include "engine/display/DisplayObject.h"

#include "engine/display/DisplayContainer.h"
#include "engine/display/FrameBroadcast.h"
#include "engine/display/Stage.h"

#include <cairo.h>

#include "engine/display/RenderCache.h"

#include <cmath>
#include <numbers>

namespace engine {

DisplayObject::DisplayObject() = default;

DisplayObject::~DisplayObject() {
    // The broadcast is handed a plain pointer here, so the entry has to go before the object does.
    if (inFrameBroadcast_)
        FrameBroadcast::remove(this);
}

// Scales first, then rotates, then moves. Rotation 90 with scaleX 2 and scaleY 1 gives b = 2 and c
// = -1, with a and d practically 0. Built from the separate fields alone, so a skew given to
// setMatrix() is gone after the next change of scale or rotation.
void DisplayObject::rebuildMatrix() {
    double r = rotation_ * std::numbers::pi / 180.0;
    double cs = std::cos(r), sn = std::sin(r);
    if (rotation_ == 0) {
        cs = 1;
        sn = 0;
    }
    matrix_ = {cs * scaleX_, sn * scaleX_, -sn * scaleY_, cs * scaleY_, x_, y_};
}

void DisplayObject::setX(double v) {
    if (v == x_ || std::isnan(v))
        return;
    willMove();
    x_ = v;
    // Only the translation is replaced, so the rest of the matrix, a skew included, is kept.
    matrix_.tx = v;
    touchPlacement();
}

void DisplayObject::setY(double v) {
    if (v == y_ || std::isnan(v))
        return;
    willMove();
    y_ = v;
    matrix_.ty = v;
    touchPlacement();
}

void DisplayObject::setPosition(double x, double y) {
    // On a stage, the second call finds the damage already pending and does not record it again. A
    // NaN leaves just its own axis unchanged.
    setX(x);
    setY(y);
}

void DisplayObject::setScaleX(double v) {
    if (v == scaleX_ || std::isnan(v))
        return;
    willMove();
    scaleX_ = v;
    rebuildMatrix();
    touchPlacement();
}

void DisplayObject::setScaleY(double v) {
    if (v == scaleY_ || std::isnan(v))
        return;
    willMove();
    scaleY_ = v;
    rebuildMatrix();
    touchPlacement();
}

void DisplayObject::setRotation(double degrees) {
    if (std::isnan(degrees))
        return;
    // Normalise to -180..180 like the classic runtime.
    degrees = std::fmod(degrees, 360.0);
    // fmod keeps the sign, so both sides need folding: 270 becomes -90 and -190 becomes 170, while
    // 540 gives 180 and stays.
    if (degrees > 180)
        degrees -= 360;
    if (degrees < -180)
        degrees += 360;
    if (degrees == rotation_)
        return;
    willMove();
    rotation_ = degrees;
    rebuildMatrix();
    touchPlacement();
}

void DisplayObject::setMatrix(const Matrix& m) {
    // Like a NaN x or scale, a transform that maps nowhere is refused.
    for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty})
        if (!std::isfinite(v))
            return;
    willMove();
    // Stored as given; the fields below are read out of it for the getters and for later single
    // changes.
    matrix_ = m;
    x_ = m.tx;
    y_ = m.ty;
    scaleX_ = std::sqrt(m.a * m.a + m.b * m.b);
    scaleY_ = std::sqrt(m.c * m.c + m.d * m.d);
    // The lengths above carry no sign, so a mirroring is put on scaleY. A flip in x (a = -1, d =
    // 1) reads back as rotation 180 with scaleY -1, which describes the same matrix.
    if (m.determinant() < 0)
        scaleY_ = -scaleY_;
    rotation_ = std::atan2(m.b, m.a) * 180.0 / std::numbers::pi;
    touchPlacement();
}

double DisplayObject::width() const {
    // Measured in the parent's space: the upright box around the transformed local bounds, so a
    // rotation changes it.
    return matrix_.transformRect(localBounds()).width;
}

double DisplayObject::height() const {
    return matrix_.transformRect(localBounds()).height;
}

void DisplayObject::setWidth(double w) {
    Rectangle b = localBounds();
    // Empty content has no scale that would give it a width, and dividing by 0 is avoided.
    if (b.width <= 0 || std::isnan(w))
        return;
    // Set against the unscaled content, not multiplied onto the old scale: content 50 wide asked
    // for 100 gets scaleX 2 whatever it had before.
    setScaleX(w / b.width);
}

void DisplayObject::setHeight(double h) {
    Rectangle b = localBounds();
    if (b.height <= 0 || std::isnan(h))
        return;
    setScaleY(h / b.height);
}

void DisplayObject::setAlpha(double a) {
    if (std::isnan(a))
        return;
    // Clamped before the comparison, so 1.5 on an object with alpha 1 changes nothing and causes
    // no redraw.
    a = std::clamp(a, 0.0, 1.0);
    if (a == alpha_)
        return;
    willMove();
    alpha_ = a;
    touchPlacement();
}

void DisplayObject::setVisible(bool v) {
    if (v == visible_)
        return;
    willMove();
    visible_ = v;
    touchPlacement();
}

void DisplayObject::setColorTransform(const ColorTransform& ct) {
    if (ct == colorTransform_)
        return;
    willChange();
    colorTransform_ = ct;
    touchRevision();
}

void DisplayObject::setFilters(std::vector<std::shared_ptr<Filter>> filters) {
    if (filters.empty() && filters_.empty())
        return;
    // Called before the old list is cleared, so the recorded area still includes the spread of the
    // old filters.
    willChange();
    filters_.clear();
    for (auto& f : filters)
        if (f)
            filters_.push_back(f->clone());
    touchRevision();
}

void DisplayObject::setCacheAsBitmap(bool v) {
    if (v == cacheAsBitmap_)
        return;
    willChange();
    cacheAsBitmap_ = v;
    touchRevision();
}

void DisplayObject::setScrollRect(std::optional<Rectangle> r) {
    willChange();
    scrollRect_ = r;
    touchRevision();
}

DisplayObject* DisplayObject::root() {
    DisplayObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return o;
}

void DisplayObject::removeFromParent() {
    if (parent_)
        parent_->removeChild(this);
}

// Each step applies the child's matrix first and then the parent's, up to the root. A scrollRect
// moves its own corner to the origin beforehand: with x = 30, content at local 30 lands where
// local 0 would be without it.
Matrix DisplayObject::concatenatedMatrix() const {
    Matrix m = matrix_;
    if (scrollRect_)
        m = Matrix::translation(-scrollRect_->x, -scrollRect_->y).concat(m);
    for (const DisplayObject* p = parent_; p; p = p->parent_) {
        Matrix pm = p->matrix_;
        if (p->scrollRect_)
            pm = Matrix::translation(-p->scrollRect_->x, -p->scrollRect_->y).concat(pm);
        m = m.concat(pm);
    }
    return m;
}

Rectangle DisplayObject::getBounds(const DisplayObject* targetSpace) const {
    Rectangle local = localBounds();
    if (targetSpace == this)
        return local;
    Matrix toGlobal = concatenatedMatrix();
    if (!targetSpace)
        return toGlobal.transformRect(local);
    // Goes up to the root's space and back down through the inverse of the target's matrix, so the
    // two objects need no parent-child relation.
    Matrix m = toGlobal.concat(targetSpace->concatenatedMatrix().inverted());
    return m.transformRect(local);
}

Point DisplayObject::localToGlobal(Point p) const {
    return concatenatedMatrix().apply(p);
}

Point DisplayObject::globalToLocal(Point p) const {
    return concatenatedMatrix().inverted().apply(p);
}

double DisplayObject::mouseX() const {
    if (!stage_)
        return 0;
    // The stage position is taken back through all ancestors, so the result is in this object's
    // own, unscaled units.
    return globalToLocal({stage_->stageMouseX(), stage_->stageMouseY()}).x;
}

double DisplayObject::mouseY() const {
    if (!stage_)
        return 0;
    return globalToLocal({stage_->stageMouseX(), stage_->stageMouseY()}).y;
}

bool DisplayObject::hitTestContent(Point local, bool /*shapeFlag*/) const {
    return contentBounds().contains(local.x, local.y);
}

bool DisplayObject::hitTestPoint(double gx, double gy, bool shapeFlag) const {
    // Without shapeFlag the upright box in the root's space decides, so the empty corners of a
    // rotated object count as hits.
    if (!shapeFlag)
        return getBounds(nullptr).contains(gx, gy);
    Matrix m = concatenatedMatrix();
    // An object scaled to 0 covers no area and its matrix has no inverse, so it cannot be hit.
    if (!m.invertible())
        return false;
    Point local = m.inverted().apply({gx, gy});
    return hitTestContent(local, true);
}

bool DisplayObject::hitTestObject(const DisplayObject& other) const {
    return getBounds(nullptr).intersects(other.getBounds(nullptr));
}

Rectangle DisplayObject::withFilterPadding(const Rectangle& r) const {
    // Empty bounds stay empty; padding them would make nothing look like a small visible area.
    if (filters_.empty() || r.isEmpty())
        return r;
    double pad = filterPadding();
    return r.inflated(pad, pad);
}

// The paddings add up because each filter works on the result of the one before: 4 and 6 need 10
// on each side.
double DisplayObject::filterPadding() const {
    double pad = 0;
    for (auto& f : filters_)
        pad += f->padding();
    return pad;
}

Matrix DisplayObject::displayMatrix() const {
    if (!scrollRect_)
        return matrix_;
    return Matrix::translation(-scrollRect_->x, -scrollRect_->y).concat(matrix_);
}

bool DisplayObject::visibleInTree() const {
    for (const DisplayObject* o = this; o; o = o->parent_)
        if (!o->visible_)
            return false;
    return true;
}

// Bounds as drawn under m, which must already include the scrollRect shift, as displayMatrix() and
// concatenatedMatrix() do. The object's own visible_ is left to the caller; hidden children are
// skipped here.
Rectangle DisplayObject::visualBounds(const Matrix& m) const {
    Rectangle r = m.transformRect(contentBounds());
    if (auto* c = dynamic_cast<const DisplayContainer*>(this)) {
        for (auto& k : c->children())
            if (k->visible_)
                r = r.united(k->visualBounds(k->displayMatrix().concat(m)));
    }
    // The order matters: the scrollRect cuts the content first, and the filters then spread the
    // cut result, so their padding may reach outside the scrollRect.
    if (scrollRect_)
        r = r.intersection(m.transformRect(*scrollRect_));
    if (!filters_.empty() && !r.isEmpty()) {
        double pad = filterPadding();
        r = r.inflated(pad, pad);
    }
    return r;
}

// The box of the root's space that this object can affect on screen. It is empty when the object
// or one of its ancestors is hidden.
Rectangle DisplayObject::visualGlobalBounds() const {
    if (!visibleInTree())
        return {};
    Rectangle r = visualBounds(concatenatedMatrix());
    // Ancestors clip it with their scrollRects and spread it with their filters.
    for (const DisplayObject* p = parent_; p && !r.isEmpty(); p = p->parent_) {
        if (!p->scrollRect_ && p->filters_.empty())
            continue;
        if (p->scrollRect_)
            r = r.intersection(p->concatenatedMatrix().transformRect(*p->scrollRect_));
        if (!p->filters_.empty() && !r.isEmpty()) {
            double pad = p->filterPadding();
            r = r.inflated(pad, pad);
        }
    }
    return r;
}

void DisplayObject::recordDamage() {
    // While the flag is set, further changes return here: the area from before the first change is
    // already recorded, and the bounds need not be walked again.
    if (!stage_ || damagePending_)
        return;
    damagePending_ = true;
    stage_->damage(visualGlobalBounds());
    // An object not held by a shared_ptr gives an empty lock and is not queued, though its area is
    // still recorded.
    if (auto self = std::static_pointer_cast<DisplayObject>(weak_from_this().lock()))
        stage_->addPending(self);
}

void DisplayObject::willChange() {
    touchRevision();
    recordDamage();
}

void DisplayObject::willMove() {
    touchPlacement();
    recordDamage();
}

void DisplayObject::drawContentWithAlpha(cairo_t* cr, double alpha) const {
    // The content is drawn at full strength into a group and faded as one picture. Fading each
    // part by itself would let overlapping parts show through each other.
    cairo_push_group(cr);
    drawContent(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
}

// For changes to the object's own look: drawRevision_ rises on this object alone, while the other
// two counters rise on it and all its ancestors.
void DisplayObject::touchRevision() {
    ++drawRevision_;
    for (DisplayObject* o = this; o; o = o->parent_) {
        ++o->revision_;
        ++o->contentRevision_;
    }
}

// For changes of placement, alpha or visibility: the object's own contentRevision_ stays, as its
// content is the same, but to its ancestors the content has changed.
void DisplayObject::touchPlacement() {
    ++revision_;
    for (DisplayObject* o = parent_; o; o = o->parent_) {
        ++o->revision_;
        ++o->contentRevision_;
    }
}

void DisplayObject::setStage(Stage* s) {
    if (s == stage_)
        return;
    if (!s) {
        // Must come before stage_ is replaced, because recordDamage() reports to the stage it
        // finds there.
        recordDamage(); // the area it covered must be redrawn
        renderCache_.reset();
    }
    stage_ = s;
    // Cleared so that the call below is not turned away by a flag left from the old stage.
    damagePending_ = false;
    if (s)
        recordDamage(); // drawn at its new place at the next render
}

// Drops the stage from this object and everything under it without calling into that stage, so
// unlike setStage() it records no damage.
void DisplayObject::forgetStage() {
    stage_ = nullptr;
    damagePending_ = false;
    if (auto* c = dynamic_cast<DisplayContainer*>(this))
        for (auto& k : c->children())
            k->forgetStage();
}

// Keeps membership in the frame broadcast in step with having an ENTER_FRAME listener. The flag
// makes sure that a second listener does not add the object twice, and that it leaves only when
// the last one is gone.
void DisplayObject::listenersChanged(const std::string& type) {
    if (type != Event::ENTER_FRAME)
        return;
    bool listening = hasEventListener(Event::ENTER_FRAME);
    if (listening && !inFrameBroadcast_) {
        inFrameBroadcast_ = true;
        // The object must already be held by a shared_ptr, as shared_from_this() throws otherwise.
        FrameBroadcast::add(std::static_pointer_cast<DisplayObject>(shared_from_this()));
    } else if (!listening && inFrameBroadcast_) {
        inFrameBroadcast_ = false;
        FrameBroadcast::remove(this);
    }
}

bool DisplayObject::willTrigger(const std::string& type) const {
    for (const DisplayObject* o = this; o; o = o->parent_)
        if (o->hasEventListener(type))
            return true;
    return false;
}

bool DisplayObject::dispatchEvent(Event& event) {
    // The path is fixed when the dispatch starts: ancestors root-first, kept alive meanwhile.
    std::vector<std::shared_ptr<EventDispatcher>> path;
    // Collected from the parent upwards, so capturing walks the list backwards and bubbling walks
    // it forwards. Listeners that move objects in the tree do not alter this path.
    for (DisplayObject* p = parent_; p; p = p->parent_) {
        auto sp = p->weak_from_this().lock();
        if (sp)
            path.push_back(std::move(sp));
    }
    // Keeps the target alive should a listener drop the last other reference to it.
    std::shared_ptr<EventDispatcher> keep = weak_from_this().lock();
    prepare(event, this);
    bool stopped = false;
    // Capture: from the root down to the parent.
    for (auto it = path.rbegin(); it != path.rend() && !stopped; ++it) {
        auto* node = static_cast<DisplayObject*>(it->get());
        setPhase(event, Event::Phase::Capturing, node);
        node->notify(event, true);
        // A stop during capturing ends the whole dispatch: neither the target nor the bubbling
        // phase is reached.
        stopped = event.propagationStopped();
    }
    if (!stopped) {
        setPhase(event, Event::Phase::AtTarget, this);
        notify(event, false);
        stopped = event.propagationStopped();
    }
    // Capturing ran for every event; only the way back up depends on bubbles().
    if (event.bubbles()) {
        for (auto it = path.begin(); it != path.end() && !stopped; ++it) {
            auto* node = static_cast<DisplayObject*>(it->get());
            setPhase(event, Event::Phase::Bubbling, node);
            node->notify(event, false);
            stopped = event.propagationStopped();
        }
    }
    setPhase(event, Event::Phase::None, nullptr);
    // False tells the caller that a listener prevented the default action; stopping propagation
    // alone does not do so.
    return !event.isDefaultPrevented();
}

} // namespace engine
