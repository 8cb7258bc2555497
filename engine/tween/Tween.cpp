/*
 * Moves numeric values to targets over time, driven by a frame handler on the current loop. Both
 * to and value build tracks, each a getter and setter pair, and hand the tween to start, which
 * takes the same properties away from older tweens and puts it on a shared active list. On each
 * frame tick steps a copy of that list, and step either writes eased values or calls finish.
 * Tweens leave the list through stop, and since that can happen inside callbacks, the loops that
 * may end tweens run over copies.
 */
#include "engine/tween/Tween.h"

#include "engine/core/Loop.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace engine {
namespace {

struct Property {
    Tween::Getter get;
    Tween::Setter set;
};

std::map<std::string, Property> builtins() {
    std::map<std::string, Property> p;
    p["x"] = {[](DisplayObject& o) { return o.x(); },
              [](DisplayObject& o, double v) { o.setX(v); }};
    p["y"] = {[](DisplayObject& o) { return o.y(); },
              [](DisplayObject& o, double v) { o.setY(v); }};
    p["alpha"] = {[](DisplayObject& o) { return o.alpha(); },
                  [](DisplayObject& o, double v) { o.setAlpha(v); }};
    p["width"] = {[](DisplayObject& o) { return o.width(); },
                  [](DisplayObject& o, double v) { o.setWidth(v); }};
    p["height"] = {[](DisplayObject& o) { return o.height(); },
                   [](DisplayObject& o, double v) { o.setHeight(v); }};
    p["scaleX"] = {[](DisplayObject& o) { return o.scaleX(); },
                   [](DisplayObject& o, double v) { o.setScaleX(v); }};
    p["scaleY"] = {[](DisplayObject& o) { return o.scaleY(); },
                   [](DisplayObject& o, double v) { o.setScaleY(v); }};
    p["rotation"] = {[](DisplayObject& o) { return o.rotation(); },
                     [](DisplayObject& o, double v) { o.setRotation(v); }};
    return p;
}

// One instance serves the whole process. Registered properties outlive a change of loop, while the
// active tweens do not.
struct State {
    std::map<std::string, Property> properties = builtins();
    std::vector<std::shared_ptr<Tween>> active;
    std::vector<std::shared_ptr<Tween>> batch; // reused between ticks
    std::uint64_t loop = 0, handler = 0;
};
State& state() {
    static State s;
    return s;
}

// The running tweens belong to the current loop; a new loop (a new test) starts with none.
void attach() {
    auto& s = state();
    if (!Loop::exists())
        return;
    Loop& loop = Loop::current();
    // The serial tells loops apart, so the handler is added once per loop however many tweens
    // start.
    if (s.loop == loop.serial() && s.handler)
        return;
    s.active.clear();
    s.loop = loop.serial();
    s.handler = loop.addFrameHandler(
        10, [] { Tween::tick(); }, "tween");
}

// Without a loop the time stands at 0.
double nowMs() {
    return Loop::exists() ? Loop::current().now() : 0;
}

double tintAmount(const ColorTransform& ct) {
    return 1 - ct.redMultiplier;
}
// Divides the offsets by the tint amount to get the colour back: with a red multiplier of 0.75 the
// amount is 0.25, and a red offset of 32 gives 32 / 0.25 = 128. An amount of 0 holds no colour and
// would divide by zero, hence the early return.
std::uint32_t tintColorOf(const ColorTransform& ct) {
    double amount = tintAmount(ct);
    if (amount <= 0)
        return 0;
    auto ch = [&](double off) {
        return static_cast<std::uint32_t>(std::clamp(off / amount + 0.5, 0.0, 255.0));
    };
    return (ch(ct.redOffset) << 16) | (ch(ct.greenOffset) << 8) | ch(ct.blueOffset);
}

} // namespace

void Tween::registerProperty(const std::string& name, Getter get, Setter set) {
    if (!get || !set)
        throw std::invalid_argument("tween property " + name + " needs a getter and a setter");
    // An existing name is overwritten, built-in ones included. Running tweens keep the functions
    // they copied in to.
    state().properties[name] = {std::move(get), std::move(set)};
}

std::shared_ptr<Tween> Tween::to(const std::shared_ptr<DisplayObject>& obj, const Targets& targets,
                                 double durationMs, TweenOptions options) {
    if (!obj)
        throw std::invalid_argument("Tween::to: no object given");
    auto t = std::make_shared<Tween>();
    // The tracks capture this plain pointer, so that they don't keep the object alive. It may be
    // used only while owner_ is locked or the caller holds obj.
    DisplayObject* raw = obj.get();
    for (auto& [name, target] : targets) {
        Track tr;
        tr.name = name;
        tr.to = target;
        if (name == "tint") {
            // The colour is fixed when the tween is created, even with a delay; only the amount is
            // animated.
            std::uint32_t color = options.tintColor.value_or(tintColorOf(raw->colorTransform()));
            tr.get = [raw] { return tintAmount(raw->colorTransform()); };
            tr.set = [raw, color](double v) {
                ColorTransform ct = ColorTransform::tint(color, std::clamp(v, 0.0, 1.0));
                // The tint replaces the whole transform, so the current alpha parts are carried
                // over; otherwise a tint would undo a fade.
                ct.alphaMultiplier = raw->colorTransform().alphaMultiplier;
                ct.alphaOffset = raw->colorTransform().alphaOffset;
                raw->setColorTransform(ct);
            };
        } else {
            auto it = state().properties.find(name);
            // Thrown before start is called, so a bad name leaves the tweens already running
            // untouched.
            if (it == state().properties.end())
                throw std::invalid_argument("Tween::to: unknown property " + name);
            auto get = it->second.get;
            auto set = it->second.set;
            tr.get = [raw, get] { return get(*raw); };
            tr.set = [raw, set](double v) { set(*raw, v); };
        }
        t->tracks_.push_back(std::move(tr));
    }
    t->owner_ = obj;
    t->key_ = raw;
    t->duration_ = durationMs;
    t->options_ = std::move(options);
    return start(std::move(t));
}

std::shared_ptr<Tween> Tween::value(std::weak_ptr<const void> owner, const void* key,
                                    std::string property, double from, double to, double durationMs,
                                    std::function<void(double)> set, TweenOptions options) {
    if (!set)
        throw std::invalid_argument("Tween::value: no setter given");
    auto t = std::make_shared<Tween>();
    Track tr;
    tr.name = std::move(property);
    tr.to = to;
    // A free value can't be read back, so the getter returns the given start and the common code
    // needs no special case.
    tr.get = [from] { return from; };
    tr.set = std::move(set);
    t->tracks_.push_back(std::move(tr));
    t->owner_ = std::move(owner);
    t->key_ = key;
    t->duration_ = durationMs;
    t->options_ = std::move(options);
    return start(std::move(t));
}

// Puts a prepared tween to work. Older tweens lose the shared properties right away, even when the
// new one still has a delay to wait.
std::shared_ptr<Tween> Tween::start(std::shared_ptr<Tween> t) {
    attach();
    auto& s = state();
    // A property has one tween at a time: the newest.
    for (auto& tr : t->tracks_) {
        // A copy, because removeTrack may stop a tween and so erase it from s.active.
        auto others = s.active;
        for (auto& o : others)
            if (o->key_ == t->key_ && !o->done_)
                o->removeTrack(tr.name);
    }
    t->start_ = nowMs() + std::max(0.0, t->options_.delayMs);
    // With a delay, begun_ stays false and step reads the start values once the delay is over.
    if (t->options_.delayMs <= 0) {
        for (auto& tr : t->tracks_)
            tr.from = tr.get();
        t->begun_ = true;
    }
    if (t->duration_ <= 0 && t->options_.delayMs <= 0) {
        // Holds the owner while the setters and callbacks in finish run. This tween never enters
        // the active list.
        auto keep = t->owner_.lock();
        if (!keep) {
            t->done_ = true;
            return t;
        }
        t->finish();
        return t;
    }
    s.active.push_back(t);
    return t;
}

// Drops one property and leaves the others moving. Stopping comes last, since it may release a
// reference to this tween.
void Tween::removeTrack(const std::string& name) {
    tracks_.erase(std::remove_if(tracks_.begin(), tracks_.end(),
                                 [&](const Track& tr) { return tr.name == name; }),
                  tracks_.end());
    if (tracks_.empty())
        stop();
}

void Tween::stop() {
    if (done_)
        return;
    // Set before the erase, so a batch that still holds this tween skips it.
    done_ = true;
    auto& a = state().active;
    auto it = std::find_if(a.begin(), a.end(), [&](const auto& p) { return p.get() == this; });
    if (it != a.end())
        a.erase(it);
}

void Tween::finish() {
    for (auto& tr : tracks_)
        tr.set(tr.to);
    // Ends the tween before the callbacks, so they see it as not running and can start a new one
    // on the same property.
    stop();
    if (options_.onUpdate)
        Loop::guard("tween update", options_.onUpdate);
    if (options_.onComplete)
        Loop::guard("tween complete", options_.onComplete);
}

void Tween::step(double now) {
    if (done_ || now < start_)
        return;
    // Keeps the owner alive for the whole step, even if a callback drops the last other reference
    // to it.
    auto keep = owner_.lock();
    if (!keep) {
        stop(); // the object is gone
        return;
    }
    if (!begun_) {
        for (auto& tr : tracks_)
            tr.from = tr.get();
        begun_ = true;
    }
    // Starting at 100 with a duration of 300, a time of 250 gives 0.5; quadOut turns that into
    // 0.75, so a track from 0 to 40 is set to 30. A delayed tween of zero duration goes straight
    // to its end.
    double t = duration_ <= 0 ? 1 : (now - start_) / duration_;
    if (t >= 1) {
        finish();
        return;
    }
    double e = options_.ease ? options_.ease(t) : t;
    for (auto& tr : tracks_)
        tr.set(tr.from + (tr.to - tr.from) * e);
    if (options_.onUpdate)
        Loop::guard("tween update", options_.onUpdate);
}

void Tween::tick() {
    auto& s = state();
    if (s.active.empty())
        return;
    // Read once, so tweens that started together stay in step.
    double now = nowMs();
    // Moved out to reuse its storage. Tweens started during this tick are not in the copy and get
    // their first step on a later one.
    auto batch = std::move(s.batch);
    batch.assign(s.active.begin(), s.active.end());
    // Each step has its own guard, which keeps the tweens apart.
    for (auto& t : batch)
        Loop::guard("tween", [&] { t->step(now); });
    // Drops the references to ended tweens now instead of at the next tick.
    batch.clear();
    s.batch = std::move(batch);
}

void Tween::kill(const void* obj) {
    auto others = state().active;
    for (auto& t : others)
        if (t->key_ == obj)
            t->stop();
}

void Tween::kill(const void* obj, const std::string& property) {
    // The copy keeps the loop valid when losing its last property ends a tween.
    auto others = state().active;
    for (auto& t : others)
        if (t->key_ == obj && !t->done_)
            t->removeTrack(property);
}

bool Tween::isTweening(const void* obj) {
    for (auto& t : state().active)
        if (t->key_ == obj && !t->done_)
            return true;
    return false;
}

bool Tween::isTweening(const void* obj, const std::string& property) {
    for (auto& t : state().active) {
        if (t->key_ != obj || t->done_)
            continue;
        for (auto& tr : t->tracks_)
            if (tr.name == property)
                return true;
    }
    return false;
}

std::size_t Tween::count() {
    return state().active.size();
}

} // namespace engine
