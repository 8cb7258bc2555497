#pragma once
// The screens' background music: a music that is found nowhere costs the music only (traced),
// and the screen that asked for it goes on.
#include <string>

namespace mygame {

void playMusic(const std::string& name);

} // namespace mygame
