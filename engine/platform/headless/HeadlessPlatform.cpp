/*
 * Counts each present and keeps a copy of its latest rectangles.
 */
#include "engine/platform/headless/HeadlessPlatform.h"

namespace engine::headless {

void HeadlessPlatform::present(const BitmapData&, const std::vector<Rectangle>& rects) {
    ++presents_;
    lastRects_ = rects;
}

} // namespace engine::headless
