#pragma once
// A timed visual effect, started once on one display object; its end is reported through the
// completion function, called once. A running effect keeps itself (and its target) alive through
// the frame driver, timer or tween that moves it, so callers may start one and let it go.
//
//   auto shake = std::make_shared<ShakeEffect>();
//   shake->startEffect(portrait, [w] { ... });
//
// stopEffect forgets the completion function and marks the effect as not running; only the shake
// also stops its work (the others carry on to their end without a completion).
#include "engine/display/DisplayObject.h"

#include <functional>
#include <memory>

namespace common {

class BaseEffect : public std::enable_shared_from_this<BaseEffect> {
public:
    using Complete = std::function<void()>;

    virtual ~BaseEffect() = default;
    BaseEffect() = default;
    BaseEffect(const BaseEffect&) = delete;
    BaseEffect& operator=(const BaseEffect&) = delete;

    void startEffect(std::shared_ptr<engine::DisplayObject> target, Complete onComplete = nullptr);
    virtual void stopEffect();
    bool effecting() const { return effecting_; }

    Complete onComplete;
    std::shared_ptr<engine::DisplayObject> target;

protected:
    // The variant's work; nothing in the base.
    virtual void doEffect() {}
    // Called by the variant when it ends.
    void effectComplete();
    template <class T> std::shared_ptr<T> self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

private:
    bool effecting_ = false;
};

} // namespace common
