#pragma once
// A sprite showing one bitmap, with mouse input on only over its visible pixels (see BitMouse).
#include "mkit/display/BitMouse.h"
#include "mkit/display/MoSprite.h"

namespace mkit {

class BitMouseSprite : public BitMouse<MoSprite> {
public:
    explicit BitMouseSprite(std::shared_ptr<engine::Bitmap> bitmap);
    std::shared_ptr<engine::Bitmap> bitmap;

protected:
    const engine::Bitmap* pixels() const override { return bitmap.get(); }
};

} // namespace mkit
