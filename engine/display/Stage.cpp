/*
 * Keeps the stage's back buffer up to date by redrawing only what changed. Between frames, damaged
 * rectangles and changed objects pile up in two queues, unless a flag says that everything must be
 * redrawn. The frame handler lets render listeners run, turns the queued objects into rectangles,
 * merges them, draws those areas and presents them. Resizing and recolouring raise the flag; focus
 * changes only dispatch events.
 */
#include "engine/display/Stage.h"

#include "engine/core/Loop.h"
#include "engine/core/WeakCall.h"
#include "engine/display/BitmapData.h"
#include "engine/display/FrameBroadcast.h"
#include "engine/display/Renderer.h"
#include "engine/platform/Platform.h"

#include <functional>

namespace engine {

Stage::Stage(int width, int height) : width_(width), height_(height) {
    // The buffer is at least 1 by 1 even when the stage's own size is zero or negative. Its fill
    // is opaque: with the default colour, 0xffffffff.
    back_ = BitmapData::create(std::max(1, width), std::max(1, height), true, 0xff000000 | color_);
    setStage(this);
}

Stage::~Stage() {
    // The serial must match because a handler id means nothing to a loop created later.
    if (frameHandler_ && Loop::exists() && Loop::current().serial() == loopSerial_)
        Loop::current().removeFrameHandler(frameHandler_);
    forgetStage();
}

void Stage::initialize() {
    // Without a loop no handler is registered, so frames come only from direct calls to
    // renderFrame().
    if (!Loop::exists())
        return;
    FrameBroadcast::attachToLoop();
    loopSerial_ = Loop::current().serial();
    frameHandler_ = Loop::current().addFrameHandler(kRenderFrameOrder,
                                                    weakCall(this, &Stage::renderFrame), "render");
}

void Stage::resize(int width, int height) {
    auto keepStage = weak_from_this().lock(); // a listener may drop the stage's last owner
    if (width < 1 || height < 1)
        return;
    if (width == width_ && height == height_)
        return;
    width_ = width;
    height_ = height;
    back_ = BitmapData::create(width, height, true, 0xff000000 | color_);
    // The new buffer holds nothing but the background colour, so partial damage would leave the
    // rest blank.
    fullDamage_ = true;
    Event e(Event::RESIZE);
    dispatchEvent(e);
}

void Stage::setColor(std::uint32_t rgb) {
    color_ = rgb & 0xffffff;
    fullDamage_ = true;
}

double Stage::frameRate() const {
    return Loop::exists() ? Loop::current().frameRate() : 30;
}

void Stage::setFrameRate(double fps) {
    if (Loop::exists())
        Loop::current().setFrameRate(fps);
}

void Stage::setFocus(const std::shared_ptr<InteractiveObject>& obj) {
    auto keepStage = weak_from_this().lock(); // a listener may drop the stage's last owner
    auto old = focus_.lock();
    if (old == obj)
        return;
    // Set before either event, so listeners already see the new focus.
    focus_ = obj;
    if (old) {
        FocusEvent out(FocusEvent::FOCUS_OUT);
        out.relatedObject = obj;
        old->dispatchEvent(out);
    }
    if (obj) {
        FocusEvent in(FocusEvent::FOCUS_IN);
        in.relatedObject = old;
        obj->dispatchEvent(in);
    }
}

void Stage::damage(const Rectangle& r) {
    if (fullDamage_ || r.isEmpty())
        return;
    damage_.push_back(r);
    // Many small rectangles: one full redraw is cheaper than keeping them all.
    if (damage_.size() > 256)
        fullDamage_ = true;
}

void Stage::addPending(const std::shared_ptr<DisplayObject>& obj) {
    pending_.push_back(obj);
}

void Stage::broadcastRender() {
    // Cleared before the listeners run, so an invalidate() made by one of them is kept for the
    // next frame.
    renderRequested_ = false;
    std::vector<std::shared_ptr<DisplayObject>> targets;
    std::function<void(const std::shared_ptr<DisplayObject>&)> collect =
        [&](const std::shared_ptr<DisplayObject>& o) {
            if (o->hasEventListener(Event::RENDER))
                targets.push_back(o);
            if (auto* c = dynamic_cast<DisplayContainer*>(o.get()))
                for (auto& k : c->children())
                    collect(k);
        };
    collect(std::static_pointer_cast<DisplayObject>(shared_from_this()));
    Event e(Event::RENDER);
    for (auto& t : targets) {
        // An earlier listener may have taken this object off the stage.
        if (t->stage() != this)
            continue;
        Loop::guard(Event::RENDER, [&] { t->dispatchEvent(e); });
    }
}

namespace {
bool worthMerging(const Rectangle& a, const Rectangle& b) {
    if (a.inflated(8, 8).intersects(b))
        return true;
    Rectangle u = a.united(b);
    // Two 100x10 strips 20 apart merge, since 2200 <= 2000 * 1.3; two 10x10 squares 10 apart stay
    // separate, since 300 > 260.
    return u.width * u.height <= (a.width * a.height + b.width * b.height) * 1.3;
}

// Turns the damaged rectangles into a few pixel-aligned, non-overlapping areas to redraw:
// overlapping or nearby ones are merged, and so are ones whose union wastes little.
void mergeRects(const std::vector<Rectangle>& rs, const Rectangle& bounds,
                std::vector<Rectangle>& out) {
    out.clear();
    for (const Rectangle& r : rs) {
        Rectangle c = r.pixelAligned().intersection(bounds);
        if (c.isEmpty())
            continue;
        // Merging may make the rectangle reach others already kept: repeat until it stands alone.
        for (std::size_t i = 0; i < out.size();) {
            if (worthMerging(out[i], c)) {
                c = c.united(out[i]);
                out[i] = out.back();
                out.pop_back();
                // The grown rectangle may now reach ones that were already passed over. Each
                // restart follows a removal from the list, so the loop ends.
                i = 0;
            } else {
                ++i;
            }
        }
        out.push_back(c);
    }
    if (out.size() > 32) {
        Rectangle u;
        for (auto& r : out)
            u = u.united(r);
        out.assign(1, u);
    }
}
} // namespace

void Stage::renderFrame() {
    auto keepStage = weak_from_this().lock(); // a listener may drop the stage's last owner
    if (renderRequested_)
        broadcastRender();
    // Objects changed since the last frame: their new looks are damaged too.
    static thread_local std::vector<std::weak_ptr<DisplayObject>> pending;
    // Swapping leaves an empty queue for objects added from here on, and reuses the vectors'
    // storage.
    pending.swap(pending_);
    for (auto& w : pending) {
        auto o = w.lock();
        if (!o)
            continue;
        // Reset even if the object left the stage or everything is redrawn, because its queue
        // entry is gone either way.
        o->damagePending_ = false;
        if (o->stage() == this && !fullDamage_)
            damage(o->visualGlobalBounds());
    }
    pending.clear();
    Rectangle all{0, 0, double(width_), double(height_)};
    if (fullDamage_ || redrawAll_)
        lastDrawn_.assign(1, all);
    else
        mergeRects(damage_, all, lastDrawn_);
    // Emptied before drawing, so damage reported while drawing or presenting counts for the next
    // frame.
    damage_.clear();
    fullDamage_ = false;
    if (lastDrawn_.empty())
        return;
    Renderer::renderStage(*this, *back_, lastDrawn_);
    Platform::current().present(*back_, lastDrawn_);
}

} // namespace engine
