/*
 * Registers a centring callback for one panel at a time and remembers whether it is registered.
 */
#include "mygame/ui/StageCentre.h"

#include "mkit/driver/StageDriver.h"

namespace mygame {

void StageCentre::hold(const std::shared_ptr<engine::DisplayObject>& panel) {
    // place_ is about to be overwritten, and the old callback is needed to unregister it.
    release();
    panel_ = panel;
    // A weak pointer keeps the registration from prolonging the panel's life.
    std::weak_ptr<engine::DisplayObject> weak = panel;
    place_ = engine::Callback<>([weak] {
        if (auto p = weak.lock())
            mkit::StageDriver::setCenter(*p);
    });
    held_ = true;
    mkit::StageDriver::getInstance()->regist(place_);
}

void StageCentre::release() {
    if (!held_)
        return;
    held_ = false;
    if (mkit::StageDriver::stage())
        mkit::StageDriver::getInstance()->remove(place_);
}

} // namespace mygame
