#pragma once
// Places one display object against another that shares its parent, sorts a container's children
// by a numeric property (depth sorting) and measures distances. Sizes are displayed sizes.
#include "engine/core/Geometry.h"
#include "engine/display/DisplayContainer.h"

#include <functional>

namespace mkit {

struct Locator {
    using Param = std::function<double(const engine::DisplayObject&)>;

    // The origin of an object's own space: `obj.localToGlobal(Locator::point)` is its origin on
    // the stage.
    static inline const engine::Point point{0, 0};

    static double y(const engine::DisplayObject& o) { return o.y(); }

    static void setLeft(engine::DisplayObject& obj, const engine::DisplayObject& target,
                        bool center = false);
    static void setRight(engine::DisplayObject& obj, const engine::DisplayObject& target,
                         bool center = false);
    static void setUp(engine::DisplayObject& obj, const engine::DisplayObject& target,
                      bool center = false);
    static void setDown(engine::DisplayObject& obj, const engine::DisplayObject& target,
                        bool center = false);
    static void setCenter(engine::DisplayObject& obj, const engine::DisplayObject& target);
    // Re-stacks the children in ascending order of `param` (descending with `desc`): the
    // smallest value is drawn first, at the bottom. Equal values keep their relative order.
    static void layerSort(engine::DisplayContainer& container, const Param& param = &Locator::y,
                          bool desc = false);
    static double getDistancePow(const engine::DisplayObject& a, const engine::DisplayObject& b);
    static double getDistance(const engine::DisplayObject& a, const engine::DisplayObject& b);
};

} // namespace mkit
