#include "mkit/net/MoPictureLoader.h"

#include "engine/loader/Decode.h"

namespace mkit {

void MoPictureLoader::doLoad() {
    pixels_.reset();
    startFetch([this](std::string bytes) { pixels_ = engine::decodePicture(bytes, src()); });
}

} // namespace mkit
