/*
 * Builds a tip's frame and shifts it up and left by its fixed border; a centre at (10, 8) puts it
 * at (-10.5, -8.5).
 */
#include "common/center/TipCenter.h"

#include "common/system/SysSetting.h"
#include "common/view/FF.h"

namespace common {

std::shared_ptr<mkit::Mo9Grid> TipCenter::createBackground() const {
    auto bg = engine::make<mkit::Mo9Grid>(FF::getMC(SysSetting::base9GridName));
    const auto& r = bg->rect();
    bg->setPosition(-(r.x + 0.5), -(r.y + 0.5));
    return bg;
}

} // namespace common
