#pragma once
// Mouse input only over visible pixels, for a bitmap-showing display class `Base` (a
// BitMovieClip or a sprite holding one bitmap). Every ground character is one of these.
//
// The stage asks the pixel under the pointer at the point of every pointer event it picks a
// target for (move, press, release, wheel, and the re-pick after the tree under a still pointer
// changed): where the picture is transparent, the object and its children are passed over and
// the event reaches what lies beneath. The decision is never left over from an earlier move, so
// the first move that lands on a picture's pixels rolls over it and a tap that presses where the
// pointer was not is decided at its own point. The pixel test is the content hit test, so
// hitTestPoint(x, y, true) through any base reference uses it too.
//
// Nothing listens to the stage: the cost is one pixel read per picking that reaches the object,
// not one per move for every such object on the stage. mouseEnabled and mouseChildren stay as
// their owner sets them (a character that leaves, a ground that is being dragged).
#include "engine/display/Bitmap.h"

#include <cmath>

namespace mkit {

template <class Base> class BitMouse : public Base {
public:
    using Base::Base;

    // A pixel counts as hit when its alpha is above this.
    unsigned minAlphaValue = 0;

    bool takesMouseAt(engine::Point local) const override { return hitTestContent(local, true); }

protected:
    // The bitmap whose pixels are tested, a direct child of this object.
    virtual const engine::Bitmap* pixels() const = 0;

    bool hitTestContent(engine::Point local, bool shapeFlag) const override {
        if (!shapeFlag)
            return Base::hitTestContent(local, false);
        const engine::Bitmap* b = pixels();
        if (!b || !b->visible() || !b->bitmapData() || !b->matrix().invertible())
            return false;
        engine::Point p = b->matrix().inverted().apply(local);
        if (!b->contentBounds().contains(p.x, p.y))
            return false;
        auto px = static_cast<int>(std::floor(p.x)), py = static_cast<int>(std::floor(p.y));
        return (b->bitmapData()->getPixel32(px, py) >> 24) > minAlphaValue;
    }
};

} // namespace mkit
