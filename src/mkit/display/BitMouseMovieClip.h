#pragma once
// A bitmap clip whose mouse input is on only over its visible pixels (see BitMouse).
#include "mkit/display/BitMouse.h"
#include "mkit/display/BitMouseSprite.h"
#include "mkit/display/BitMovieClip.h"

namespace mkit {

class BitMouseMovieClip : public BitMouse<BitMovieClip> {
public:
    using BitMouse<BitMovieClip>::BitMouse;

protected:
    const engine::Bitmap* pixels() const override { return bitmap.get(); }
};

} // namespace mkit
