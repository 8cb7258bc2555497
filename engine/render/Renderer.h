#pragma once
// Draws display trees with Cairo: the stage's damaged regions into its back buffer, or any subtree
// into a BitmapData (frame capture uses the very same path, so captures look like the screen).
//
// Opacity below 1 on an object with children, colour transforms, filters and cache-as-bitmap
// render the subtree offscreen first and then composite it.
#include "engine/core/Geometry.h"
#include "engine/display/ColorTransform.h"

#include <vector>

typedef struct _cairo cairo_t;

namespace engine {

class BitmapData;
class DisplayObject;
class Stage;

class Renderer {
public:
    // Redraws the given rectangles (stage pixels) of the stage into `target`.
    static void renderStage(const Stage& stage, BitmapData& target,
                            const std::vector<Rectangle>& rects);
    // Draws `source`'s content and children into `target` with `matrix` as its transform (its own
    // transform is ignored), clipped to `clip` (target pixels) when given.
    static void drawInto(BitmapData& target, const DisplayObject& source, const Matrix& matrix,
                         const ColorTransform* ct, const Rectangle* clip, bool smoothing);
    // Draws one object with its subtree; `m` maps the object's space to the device.
    static void drawObject(cairo_t* cr, const DisplayObject& obj, const Matrix& m,
                           const ColorTransform& inherited, const Rectangle* deviceClip);
};

} // namespace engine
