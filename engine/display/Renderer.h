#pragma once
// Draws display trees with Cairo: the stage's damaged regions into its back buffer, or any subtree
// into a BitmapData (frame capture uses the very same path, so captures look like the screen).
//
// Most objects paint straight into the target, a leaf with alpha below 1 included. Offscreen
// images are made only where the result differs from painting each piece on its own:
//  * alpha below 1 on an object that paints more than one thing (content and children), and
//    colour transforms other than a plain alpha multiplier: the subtree is drawn into a scratch
//    image covering the part of its bounds that the current region needs, the colour transform
//    is applied, and the image is composited with the object's alpha;
//  * filters and cacheAsBitmap: the subtree is drawn into an image covering its whole bounds
//    plus the filters' padding (clipped only to the target plus padding, so a glow whose source
//    lies outside the damaged rectangle still shows), the colour transform and the filters are
//    applied in order, and the result is kept with the object. It is composited again without
//    redrawing as long as the subtree's content revision and the device transform stay the same;
//    a move by whole pixels reuses it too.
#include "engine/core/Geometry.h"
#include "engine/pixel/ColorTransform.h"

#include <vector>

typedef struct _cairo cairo_t;

namespace engine {

class BitmapData;
class DisplayObject;
class Stage;

class Renderer {
public:
    // Redraws the given rectangles (stage pixels) of the stage into `target`. Without
    // `useCaches`, cached images are neither used nor updated (a reference render).
    static void renderStage(const Stage& stage, BitmapData& target,
                            const std::vector<Rectangle>& rects, bool useCaches = true);
    // Draws `source`'s content and children into `target` with `matrix` as its transform. The
    // source's own transform, alpha, visibility, colour transform, filters and scrollRect are
    // ignored (as in the classic runtime); its descendants' apply. `ct` colours the whole.
    // `clip` (target pixels) limits the drawing; `smoothing` smooths scaled bitmaps.
    static void drawInto(BitmapData& target, const DisplayObject& source, const Matrix& matrix,
                         const ColorTransform* ct, const Rectangle* clip, bool smoothing);
    // Draws one object with its subtree; `m` maps the object's space to the device.
    static void drawObject(cairo_t* cr, const DisplayObject& obj, const Matrix& m,
                           const ColorTransform& inherited, const Rectangle* deviceClip);
    // Whether the drawing in progress asks bitmaps to smooth when scaled (BitmapData::draw).
    static bool smoothingForced();
};

} // namespace engine
