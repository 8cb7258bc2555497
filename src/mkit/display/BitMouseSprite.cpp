/*
 * Shows the given bitmap as a child; a null one leaves the sprite empty.
 */
#include "mkit/display/BitMouseSprite.h"

namespace mkit {

BitMouseSprite::BitMouseSprite(std::shared_ptr<engine::Bitmap> b) : bitmap(std::move(b)) {
    if (bitmap)
        addChild(bitmap);
}

} // namespace mkit
