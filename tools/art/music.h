// The game's music and sound effects, each a named recipe that renders a stereo buffer.
#pragma once

#include "synth.h"

#include <functional>
#include <string>
#include <vector>

namespace synth {

struct Piece {
    std::string name;             // file name without extension
    std::function<Buffer()> make; // renders it
};

std::vector<Piece> music();   // seamless loops
std::vector<Piece> effects(); // short sounds

} // namespace synth
