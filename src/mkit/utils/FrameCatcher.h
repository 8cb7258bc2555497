#pragma once
// Captures vector frames into pictures with offsets.
#include "engine/display/Clip.h"
#include "mkit/display/struct/BitFrame.h"
#include "mkit/display/struct/FrameCollector.h"

namespace mkit {

struct FrameCatcher {
    // A picture of the object's current look, (bounds + 1) pixels in each direction, placed at
    // its bounds' origin truncated toward zero.
    static std::shared_ptr<BitFrame> catchFrame(const engine::DisplayObject& object);
    // Every frame of a clip, identical consecutive pictures merged into one frame object. Without
    // a clip: a placeholder labelled "null" with 10 empty entries.
    static std::shared_ptr<FrameCollector>
    catchFrameCollector(const std::shared_ptr<engine::Clip>& clip);
};

} // namespace mkit
