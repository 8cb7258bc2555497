// The browser build's picture decoder: stb_image (WebPicture.cpp) in SDL2_image's place.
#include "engine/loader/Decode.h"
#include "engine/platform/web/WebPicture.h"

namespace engine {

std::shared_ptr<BitmapData> decodePicture(std::string_view bytes, const std::string& name) {
    return web::decodePictureStb(bytes, name);
}

} // namespace engine
