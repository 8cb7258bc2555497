/*
 * Computes positions from the x, y, width and height of two objects and restacks children by a
 * computed value. The side placements put the object flush against one edge of the target and, on
 * request, centre it along the other axis. Distances run between the objects' x/y positions, not
 * their centres.
 */
#include "mkit/utils/Locator.h"

#include <algorithm>
#include <cmath>

namespace mkit {
using engine::DisplayObject;

void Locator::setLeft(DisplayObject& obj, const DisplayObject& target, bool center) {
    double y = target.y();
    // Moves from the target's top to its middle, then back by half the object: y 100, height 40
    // and an object 20 high give 100 + 20 - 10 = 110.
    if (center)
        y += target.height() / 2 - obj.height() / 2;
    obj.setPosition(target.x() - obj.width(), y);
}

void Locator::setRight(DisplayObject& obj, const DisplayObject& target, bool center) {
    double y = target.y();
    if (center)
        y += target.height() / 2 - obj.height() / 2;
    obj.setPosition(target.x() + target.width(), y);
}

void Locator::setUp(DisplayObject& obj, const DisplayObject& target, bool center) {
    double x = target.x();
    if (center)
        x += target.width() / 2 - obj.width() / 2;
    obj.setPosition(x, target.y() - obj.height());
}

void Locator::setDown(DisplayObject& obj, const DisplayObject& target, bool center) {
    double x = target.x();
    if (center)
        x += target.width() / 2 - obj.width() / 2;
    obj.setPosition(x, target.y() + target.height());
}

void Locator::setCenter(DisplayObject& obj, const DisplayObject& target) {
    obj.setPosition(target.x() + target.width() / 2 - obj.width() / 2,
                    target.y() + target.height() / 2 - obj.height() / 2);
}

void Locator::layerSort(engine::DisplayContainer& container, const Param& param, bool desc) {
    // An empty function falls back to sorting by y. The const reference keeps the temporary alive
    // until the method ends.
    const Param& get = param ? param : Param(&Locator::y);
    // Each value is read once before sorting, and the shared pointers keep the children alive
    // while the container's own list is reordered below.
    std::vector<std::pair<double, std::shared_ptr<DisplayObject>>> kids;
    kids.reserve(container.numChildren());
    for (auto& c : container.children())
        kids.emplace_back(get(*c), c);
    std::stable_sort(kids.begin(), kids.end(), [desc](const auto& a, const auto& b) {
        return desc ? a.first > b.first : a.first < b.first;
    });
    // Indexes are assigned from the bottom up: values 30, 10, 20 end up as 10, 20, 30 at indexes
    // 0, 1, 2. A child that no longer belongs to this container is skipped.
    for (std::size_t j = 0; j < kids.size(); ++j)
        if (kids[j].second->parent() == &container)
            container.setChildIndex(kids[j].second.get(), static_cast<int>(j));
}

double Locator::getDistancePow(const DisplayObject& a, const DisplayObject& b) {
    // Leaves out the square root, which is enough for comparing distances: (0,0) to (3,4) gives
    // 25, and getDistance gives 5.
    double dx = b.x() - a.x(), dy = b.y() - a.y();
    return dx * dx + dy * dy;
}

double Locator::getDistance(const DisplayObject& a, const DisplayObject& b) {
    return std::sqrt(getDistancePow(a, b));
}

} // namespace mkit
