#pragma once
// A pixel filter applied to the rendered subtree of a display object (see Filters.h for
// the glow, blur and colour-matrix filters). Filters work in device pixels: their sizes do not
// scale with the object.
#include "engine/core/Geometry.h"

#include <memory>

namespace engine {

class BitmapData;

class Filter {
public:
    virtual ~Filter() = default;
    // How far the filter's output reaches beyond the input, in pixels on each side.
    virtual double padding() const { return 0; }
    // How far away source pixels still affect the output (an inner glow reaches inwards without
    // growing the bounds). The renderer keeps that much of the source around visible areas.
    virtual double reach() const { return padding(); }
    // Applies the filter in place to a premultiplied ARGB32 image.
    virtual void apply(BitmapData& image) const = 0;
    virtual std::shared_ptr<Filter> clone() const = 0;
};

} // namespace engine
