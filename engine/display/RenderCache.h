#pragma once
// What the renderer keeps of an object's last offscreen renders, so that an object whose drawing
// did not change is composited again instead of being drawn again.
#include "engine/display/BitmapData.h"

#include <cstdint>
#include <memory>

namespace engine {

struct RenderCache {
    struct Image {
        std::unique_ptr<BitmapData> pixels; // premultiplied; empty when unused
        std::uint64_t revision = 0;         // of what it shows
        // The device transform it was drawn with: the linear part and the fraction of the
        // translation; a move by whole pixels reuses the image.
        double a = 0, b = 0, c = 0, d = 0, fracX = 0, fracY = 0;
        // Where the image sits relative to the whole-pixel part of the translation.
        int relX = 0, relY = 0;
        bool smoothing = false;
    };
    Image group;   // the subtree, colour transform and filters applied
    Image content; // the object's own drawing, rasterised
};

} // namespace engine
