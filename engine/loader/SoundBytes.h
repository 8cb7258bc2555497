#pragma once
// A loaded sound file: its bytes and its name. The sound layer decodes it (engine::Sound::decode)
// when it is first played, so loading never needs an audio device.
#include <memory>
#include <string>

namespace engine {

struct SoundBytes {
    std::string name;  // the source or symbol name, for messages
    std::string bytes; // the file as it was fetched (MP3, OGG or WAV)
    // A sound that streams from an address instead (bytes empty): see SndManager.
    std::string streamFrom;
};

} // namespace engine
