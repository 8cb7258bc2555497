#include "mkit/net/MoPictureLoader.h"

#include "engine/loader/Decode.h"

namespace mkit {

void MoPictureLoader::doLoad() {
    pixels_.reset();
    // Decoded off the loop's thread: thirty portraits arrive together after a log-in.
    startFetchMade(
        [name = src()](const std::string& bytes) -> std::any {
            return engine::decodePicture(bytes, name);
        },
        [this](std::any made) {
            pixels_ = std::any_cast<std::shared_ptr<engine::BitmapData>>(std::move(made));
        });
}

} // namespace mkit
