#pragma once
// The demo's pictures, drawn with Cairo at start-up so that the demo needs no files: a landscape
// for the background and small portrait figures.
#include "engine/display/BitmapData.h"

#include <cstdint>
#include <memory>

namespace demo {

// Sky, sun, clouds and three rows of hills, filling width x height.
std::shared_ptr<engine::BitmapData> landscape(int width, int height);

// One framed figure; `seed` picks its colours and features.
std::shared_ptr<engine::BitmapData> portrait(int width, int height, std::uint32_t seed);

} // namespace demo
