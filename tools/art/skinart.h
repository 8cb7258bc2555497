// Small art of the skin: the login screen's glowing block, the world map's site block and
// here-mark frames, attribute icons, window icons and panel textures.
#pragma once

#include "portraits.h"

namespace art {

void addSkinJobs(const std::string& root, const AddJob& add);
// The window icon, size x size pixels: a crossed sword over a shield with the letter V.
Surface appIcon(int size);

} // namespace art
