/*
 * Hit tests against vector graphics: the drawn shape when shapeFlag is set, otherwise just its
 * bounding rectangle.
 */
#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"

namespace engine {

bool Shape::hitTestContent(Point local, bool shapeFlag) const {
    return shapeFlag ? graphics_.hitTest(local) : graphics_.bounds().contains(local.x, local.y);
}

bool Sprite::hitTestContent(Point local, bool shapeFlag) const {
    if (shapeFlag ? graphics_.hitTest(local) : graphics_.bounds().contains(local.x, local.y))
        return true;
    // The sprite's own drawing missed, so the container's test decides.
    return DisplayContainer::hitTestContent(local, shapeFlag);
}

} // namespace engine
