#pragma once
// Property tweens: numeric properties of an object moved to targets over a time.
//
//   engine::Tween::to(panel, {{"alpha", 0}, {"y", 40}}, 300, {.onComplete = [w] { ... }});
//   engine::Tween::kill(panel.get(), "alpha");
//
// * Known properties: x, y, alpha, width, height, scaleX, scaleY, rotation and "tint" (the amount,
//   0..1, of `TweenOptions::tintColor` mixed into the colours; without a colour, the tint the
//   object already has, else black). `registerProperty` adds more by a getter/setter pair.
// * One running tween per (object, property): a new tween of a property takes that property out
//   of the tween that was moving it. A tween left with no property ends without its onComplete.
// * Tweens step on the loop's frame ticks (after the enter-frame broadcast), with the loop's clock,
//   so virtual time drives them in tests. The start values are read when the tween starts (after
//   its delay); at the end every property is set to its target exactly, then onComplete runs.
// * The object is held weakly: once it is gone its tweens end silently. `kill` ends them earlier
//   (MoSprite::dispose does so).
// * Duration 0 or less: the targets are set and onComplete runs at once, inside `to`.
#include "engine/display/DisplayObject.h"
#include "engine/tween/Easing.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct TweenOptions {
    Ease ease = Easing::quadOut;
    std::function<void()> onComplete = {};
    std::function<void()> onUpdate = {}; // after every step
    double delayMs = 0;
    std::optional<std::uint32_t> tintColor = {}; // 0xRRGGBB for "tint"
};

class Tween {
public:
    using Getter = std::function<double(DisplayObject&)>;
    using Setter = std::function<void(DisplayObject&, double)>;
    using Targets = std::vector<std::pair<std::string, double>>;

    static std::shared_ptr<Tween> to(const std::shared_ptr<DisplayObject>& obj,
                                     const Targets& targets, double durationMs,
                                     TweenOptions options = {});
    // A value of anything: `set` gets every step's value while `owner` is alive. `key` and
    // `property` name the value for replacing and killing (usually the owner's address).
    static std::shared_ptr<Tween> value(std::weak_ptr<const void> owner, const void* key,
                                        std::string property, double from, double to,
                                        double durationMs, std::function<void(double)> set,
                                        TweenOptions options = {});

    static void kill(const void* obj);
    static void kill(const void* obj, const std::string& property);
    static bool isTweening(const void* obj);
    static bool isTweening(const void* obj, const std::string& property);
    // Display objects are keyed by their DisplayObject address (whatever the pointer's type).
    static void kill(const DisplayObject* o) { kill(static_cast<const void*>(o)); }
    static void kill(const DisplayObject* o, const std::string& p) {
        kill(static_cast<const void*>(o), p);
    }
    static bool isTweening(const DisplayObject* o) {
        return isTweening(static_cast<const void*>(o));
    }
    static bool isTweening(const DisplayObject* o, const std::string& p) {
        return isTweening(static_cast<const void*>(o), p);
    }
    static void registerProperty(const std::string& name, Getter get, Setter set);
    // Running tweens of the current loop.
    static std::size_t count();

    // Ends this tween where it is (no onComplete).
    void stop();
    bool running() const { return !done_; }

    // Internal: one frame step of every running tween.
    static void tick();

    Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

private:
    struct Track {
        std::string name;
        double from = 0, to = 0;
        std::function<double()> get;
        std::function<void(double)> set;
    };
    static std::shared_ptr<Tween> start(std::shared_ptr<Tween> t);
    void step(double now);
    void finish();
    void removeTrack(const std::string& name);

    std::weak_ptr<const void> owner_;
    const void* key_ = nullptr;
    std::vector<Track> tracks_;
    double start_ = 0, duration_ = 0;
    bool begun_ = false, done_ = false;
    TweenOptions options_;
};

} // namespace engine
