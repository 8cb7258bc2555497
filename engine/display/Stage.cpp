#include "engine/display/Stage.h"

#include "engine/core/Loop.h"
#include "engine/display/BitmapData.h"
#include "engine/display/FrameBroadcast.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"

#include <functional>

namespace engine {

Stage::Stage(int width, int height) : width_(width), height_(height) {
    back_ = BitmapData::create(std::max(1, width), std::max(1, height), true, 0xff000000 | color_);
    setStage(this);
}

Stage::~Stage() {
    if (frameHandler_ && Loop::exists() && Loop::current().serial() == loopSerial_)
        Loop::current().removeFrameHandler(frameHandler_);
    forgetStage();
}

void Stage::initialize() {
    if (!Loop::exists()) return;
    FrameBroadcast::attachToLoop();
    std::weak_ptr<Stage> weak = std::static_pointer_cast<Stage>(shared_from_this());
    loopSerial_ = Loop::current().serial();
    frameHandler_ = Loop::current().addFrameHandler(
        100,
        [weak] {
            if (auto s = weak.lock()) s->renderFrame();
        },
        "render");
}

void Stage::resize(int width, int height) {
    if (width < 1 || height < 1) return;
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    back_ = BitmapData::create(width, height, true, 0xff000000 | color_);
    fullDamage_ = true;
    Event e(Event::RESIZE);
    dispatchEvent(e);
}

void Stage::setColor(std::uint32_t rgb) {
    color_ = rgb & 0xffffff;
    fullDamage_ = true;
}

double Stage::frameRate() const { return Loop::exists() ? Loop::current().frameRate() : 30; }

void Stage::setFrameRate(double fps) {
    if (Loop::exists()) Loop::current().setFrameRate(fps);
}

void Stage::setFocus(const std::shared_ptr<InteractiveObject>& obj) {
    auto old = focus_.lock();
    if (old == obj) return;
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
    if (fullDamage_ || r.isEmpty()) return;
    damage_.push_back(r);
    // Many small rectangles: one full redraw is cheaper than keeping them all.
    if (damage_.size() > 256) fullDamage_ = true;
}

void Stage::addPending(const std::shared_ptr<DisplayObject>& obj) { pending_.push_back(obj); }

void Stage::broadcastRender() {
    renderRequested_ = false;
    std::vector<std::shared_ptr<DisplayObject>> targets;
    std::function<void(const std::shared_ptr<DisplayObject>&)> collect =
        [&](const std::shared_ptr<DisplayObject>& o) {
            if (o->hasEventListener(Event::RENDER)) targets.push_back(o);
            if (auto* c = dynamic_cast<DisplayContainer*>(o.get()))
                for (auto& k : c->children()) collect(k);
        };
    collect(std::static_pointer_cast<DisplayObject>(shared_from_this()));
    Event e(Event::RENDER);
    for (auto& t : targets) {
        if (t->stage() != this) continue;
        Loop::guard(Event::RENDER, [&] { t->dispatchEvent(e); });
    }
}

namespace {
// Merges overlapping or nearby rectangles so that a frame draws a few larger areas.
std::vector<Rectangle> mergeRects(std::vector<Rectangle> rs, const Rectangle& bounds) {
    std::vector<Rectangle> out;
    for (auto& r : rs) {
        Rectangle c = r.pixelAligned().intersection(bounds);
        if (!c.isEmpty()) out.push_back(c);
    }
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < out.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < out.size(); ++j) {
                Rectangle u = out[i].united(out[j]);
                double sum = out[i].width * out[i].height + out[j].width * out[j].height;
                if (out[i].inflated(8, 8).intersects(out[j]) ||
                    u.width * u.height <= sum * 1.3) {
                    out[i] = u;
                    out.erase(out.begin() + j);
                    merged = true;
                    break;
                }
            }
        }
    }
    return out;
}
} // namespace

void Stage::renderFrame() {
    if (renderRequested_) broadcastRender();
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& w : pending) {
        auto o = w.lock();
        if (!o) continue;
        o->damagePending_ = false;
        if (o->stage() == this && !fullDamage_) damage(o->visualGlobalBounds());
    }
    Rectangle all{0, 0, double(width_), double(height_)};
    std::vector<Rectangle> rects;
    if (fullDamage_ || redrawAll_)
        rects.push_back(all);
    else
        rects = mergeRects(std::move(damage_), all);
    damage_.clear();
    fullDamage_ = false;
    lastDrawn_ = rects;
    if (rects.empty()) return;
    Renderer::renderStage(*this, *back_, rects);
    Platform::current().present(*back_, rects);
}

} // namespace engine
