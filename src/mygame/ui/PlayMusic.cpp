/*
 * Forwards the name to the shared sound centre and turns an exception into a trace, so callers
 * need no handling of their own.
 */
#include "mygame/ui/PlayMusic.h"

#include "common/center/SoundCenter.h"
#include "mkit/utils/debug/CT.h"

#include <exception>

namespace mygame {

void playMusic(const std::string& name) {
    try {
        common::SoundCenter::getInstance()->bgmPlay(name);
    } catch (const std::exception& e) {
        mkit::CT::trace(e.what());
    }
}

} // namespace mygame
