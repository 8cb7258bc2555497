/*
 * Edits the filter list of a display object: each change copies the list, alters the copy and
 * assigns it back with setFilters. New filters go at the end, so repeated calls stack instead of
 * replacing one another.
 */
#include "mkit/utils/Filter.h"

#include "engine/display/Filters.h"

#include <cmath>

namespace mkit {
namespace {
void append(engine::DisplayObject& obj, std::shared_ptr<engine::Filter> f) {
    auto list = obj.filters();
    list.push_back(std::move(f));
    obj.setFilters(std::move(list));
}
} // namespace

void Filter::bitBorder(engine::DisplayObject& obj, std::uint32_t color) {
    append(obj, std::make_shared<engine::GlowFilter>(color, 1, 2, 2, 6, 1, false, false));
}

void Filter::lightBorder(engine::DisplayObject& obj, std::uint32_t color, double length) {
    append(obj, std::make_shared<engine::GlowFilter>(color, 1, length, length, 2, 1, false, false));
}

void Filter::discoloration(engine::DisplayObject& obj) {
    append(obj,
           std::make_shared<engine::ColorMatrixFilter>(engine::ColorMatrixFilter::greyscale()));
}

void Filter::colorration(engine::DisplayObject& obj) {
    auto list = obj.filters();
    // Filters of other types fail the cast and stay in their order. The tolerance avoids an exact
    // comparison of doubles.
    std::erase_if(list, [](const std::shared_ptr<engine::Filter>& f) {
        auto* cm = dynamic_cast<const engine::ColorMatrixFilter*>(f.get());
        return cm && std::abs(cm->matrix[0] - 0.3086) < 1e-9;
    });
    obj.setFilters(std::move(list));
}

void Filter::clean(engine::DisplayObject& obj) {
    obj.setFilters({});
}

} // namespace mkit
