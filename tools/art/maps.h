// Site pictures and login backgrounds.
#pragma once

#include "paint.h"

namespace art {

Surface paintForest(int w, int h, uint32_t seed);
Surface paintPlain(int w, int h, uint32_t seed);
Surface paintCave(int w, int h, uint32_t seed);
Surface paintLake(int w, int h, uint32_t seed);
Surface paintTown(int w, int h, uint32_t seed);
Surface paintDesert(int w, int h, uint32_t seed);
Surface paintSnow(int w, int h, uint32_t seed);
Surface paintRuins(int w, int h, uint32_t seed);
// mood: 0 dawn, 1 day, 2 night
Surface paintLoginBg(int w, int h, int mood);

} // namespace art
