// Portraits of the monsters and of the player characters: stylised figures with outlines and
// shading on a transparent background, at most 260 x 260.
#pragma once

#include "paint.h"

#include <functional>
#include <string>

namespace art {

using AddJob = std::function<void(std::string name, std::function<void()> run)>;
void addPortraitJobs(const std::string& root, const AddJob& add);

} // namespace art
