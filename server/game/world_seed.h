#pragma once
// The world a new database starts with: a few maps around 0,0.
#include "game/store.h"

#include <vector>

namespace server {

std::vector<MapRow> seededMaps();

} // namespace server
