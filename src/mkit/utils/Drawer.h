#pragma once
// Image arithmetic: fitting a display object into a box, and thumbnails.
#include "engine/display/BitmapData.h"
#include "engine/display/DisplayObject.h"

#include <memory>

namespace mkit {

struct Drawer {
    // Shrinks the target, keeping its aspect ratio, until it fits width x height; never grows it.
    static void scaleInBox(engine::DisplayObject& target, double width, double height);
    // A new opaque w x h image on white: the source scaled (down only) to cover the box and
    // centred, cropping what overflows.
    static std::shared_ptr<engine::BitmapData>
    createTinyImg(const std::shared_ptr<engine::BitmapData>& source, int w, int h);
};

} // namespace mkit
