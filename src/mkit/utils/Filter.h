#pragma once
// Glow and colour filters on display objects: outlines for hovered and highlighted objects, and
// the grey look of beaten or disabled ones.
#include "engine/display/DisplayObject.h"

#include <cstdint>

namespace mkit {

struct Filter {
    // A crisp outline: glow of blur 2 x 2, strength 6.
    static void bitBorder(engine::DisplayObject& obj, std::uint32_t color);
    // A soft halo: glow of blur length x length, strength 2.
    static void lightBorder(engine::DisplayObject& obj, std::uint32_t color, double length = 4);
    // Appends the grey colour matrix.
    static void discoloration(engine::DisplayObject& obj);
    // Removes every colour matrix whose first coefficient is the grey one (0.3086).
    static void colorration(engine::DisplayObject& obj);
    static void clean(engine::DisplayObject& obj);
};

} // namespace mkit
