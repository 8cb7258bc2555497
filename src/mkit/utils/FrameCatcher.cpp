/*
 * Turns display objects into bitmaps with offsets, and clips into one such bitmap for each frame.
 * catchFrameCollector steps the clip from frame 1 to its end, captures each state through
 * catchFrame and stores equal neighbours once. The clip and the clips nested in it are moved in
 * the process and are not put back.
 */
#include "mkit/utils/FrameCatcher.h"

#include "mkit/utils/debug/CT.h"

#include <cmath>
#include <cstring>

namespace mkit {
namespace {

// Compares row by row over width * 4 bytes, so padding between the end of a row and the stride
// does not count.
bool samePixels(const engine::BitmapData& a, const engine::BitmapData& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.data() + static_cast<std::ptrdiff_t>(y) * a.stride(),
                        b.data() + static_cast<std::ptrdiff_t>(y) * b.stride(),
                        static_cast<std::size_t>(a.width()) * 4) != 0)
            return false;
    return true;
}

// The outermost clips below `obj` on each branch.
void nestedClips(const engine::DisplayObject& obj,
                 std::vector<std::shared_ptr<engine::Clip>>& out) {
    auto* container = dynamic_cast<const engine::DisplayContainer*>(&obj);
    if (!container)
        return;
    for (auto& child : container->children()) {
        // The search stops at a clip: clips inside it are not listed.
        if (auto c = std::dynamic_pointer_cast<engine::Clip>(child))
            out.push_back(c);
        else
            nestedClips(*child, out);
    }
}

} // namespace

std::shared_ptr<BitFrame> FrameCatcher::catchFrame(const engine::DisplayObject& object) {
    engine::Rectangle b = object.getBounds(&object);
    // Written as negations so that a NaN size is caught as well as an empty one; both give a 1 x 1
    // base size.
    if (!(b.width > 0) || !(b.height > 0)) {
        b.width = 1;
        b.height = 1;
    }
    int fx = static_cast<int>(std::trunc(b.x)), fy = static_cast<int>(std::trunc(b.y));
    // The extra pixel makes room for a fractional edge: a width of 10.2 gives 11 columns.
    int w = static_cast<int>(b.width + 1), h = static_cast<int>(b.height + 1);
    w = std::clamp(w, 1, 16384);
    h = std::clamp(h, 1, 16384);
    auto pixels = engine::BitmapData::create(w, h, true, 0);
    // Moves the top left corner of the bounds to pixel 0, 0. Content at negative coordinates would
    // otherwise be cut off.
    pixels->draw(object, engine::Matrix::translation(-b.x, -b.y), std::nullopt, std::nullopt,
                 false);
    return std::make_shared<BitFrame>(pixels, fx, fy);
}

std::shared_ptr<FrameCollector>
FrameCatcher::catchFrameCollector(const std::shared_ptr<engine::Clip>& clip) {
    if (!clip) {
        // A missing clip is traced and still yields a collector, so callers do not receive a null
        // pointer.
        CT::trace("无法从空的影片剪辑生成帧收集器");
        return std::make_shared<FrameCollector>("null", 10);
    }
    int count = clip->totalFrames();
    clip->gotoAndStop(1);
    auto collector =
        std::make_shared<FrameCollector>("", static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        auto frame = catchFrame(*clip);
        auto idx = static_cast<std::size_t>(i);
        if (i > 0) {
            auto prev = collector->get(idx - 1);
            if (prev && prev->bitmapData() &&
                samePixels(*prev->bitmapData(), *frame->bitmapData())) {
                frame->dispose();
                // Neighbours with the same pixels share one BitFrame: frames A, A, B fill three
                // places with two objects. The new copy is disposed because nothing will use it.
                collector->set(idx, prev);
            } else {
                collector->set(idx, frame);
            }
        } else {
            collector->set(idx, frame);
        }
        std::vector<std::shared_ptr<engine::Clip>> nested;
        // Gathered after the capture and before the clip moves on, so exactly the clips present in
        // this frame are advanced.
        nestedClips(*clip, nested);
        if (clip->currentFrame() < clip->totalFrames())
            clip->nextFrame();
        for (auto& n : nested) {
            // Nested clips advance one frame for each captured frame and hold their last one, so a
            // 3-frame clip inside a 5-frame one shows 1, 2, 3, 3, 3 if it starts at 1 and stays
            // present.
            if (n->currentFrame() < n->totalFrames())
                n->nextFrame();
            else
                n->stop();
        }
    }
    return collector;
}

} // namespace mkit
