#pragma once
// Makes the stretchable backgrounds of tips.
#include "mkit/ui/controls/Mo9Grid.h"
#include "mkit/utils/core/Singleton.h"

#include <memory>

namespace common {

class TipCenter : public mkit::SingletonOf<TipCenter> {
public:
    // A new nine-slice frame on the symbol SysSetting::base9GridName, moved so that its
    // stretchable centre starts at the origin: a content at (0, 0) of w x h sits inside the frame
    // once the frame is w x h.
    std::shared_ptr<mkit::Mo9Grid> createBackground() const;
};

} // namespace common
