/*
 * Keeps at most one placement registered with StageDriver, and refers to the panel only weakly.
 */
#include "mygame/ui/StageCentre.h"

#include "engine/core/WeakCall.h"
#include "mkit/driver/StageDriver.h"

namespace mygame {

void StageCentre::hold(const std::shared_ptr<engine::DisplayObject>& panel) {
    // The old placement must be unregistered before place_ is overwritten, because remove() is
    // given that callback.
    release();
    panel_ = panel;
    place_ = engine::Callback<>(
        engine::weakCall(panel, [](engine::DisplayObject& p) { mkit::StageDriver::setCenter(p); }));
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
