// Small art of the skin: the login screen's glowing block, the world map's site block and
// here-mark frames, attribute icons, window icons and panel textures.
#pragma once

#include "portraits.h"

namespace art {

void addSkinJobs(const std::string& root, const AddJob& add);

} // namespace art
