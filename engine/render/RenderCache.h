#pragma once
// What the renderer keeps of an object's last offscreen render (filters, cacheAsBitmap), so that
// an object whose subtree did not change is composited again instead of being redrawn.
#include "engine/display/BitmapData.h"

#include <cstdint>
#include <memory>

namespace engine {

struct RenderCache {
    std::unique_ptr<BitmapData> image; // premultiplied, filters applied
    std::uint64_t contentRevision = 0;
    // The device transform it was drawn with: the linear part, and the fraction of the
    // translation; a move by whole pixels reuses the image.
    double a = 0, b = 0, c = 0, d = 0, fracX = 0, fracY = 0;
    // Where the image sits relative to the whole-pixel part of the translation.
    int relX = 0, relY = 0;
    bool smoothing = false;
};

} // namespace engine
