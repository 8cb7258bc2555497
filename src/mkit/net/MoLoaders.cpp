#include "engine/display/Bitmap.h"
#include "engine/loader/Decode.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/net/MoDisplayLoader.h"
#include "mkit/net/MoSoundLoader.h"
#include "mkit/net/MoStringLoader.h"

namespace mkit {

void MoStringLoader::doLoad() {
    startFetch([this](std::string bytes) { text_ = engine::decodeText(std::move(bytes)); });
}

void MoSoundLoader::doLoad() {
    startFetch([this](std::string bytes) {
        auto s = std::make_shared<engine::SoundBytes>();
        s->name = src();
        s->bytes = std::move(bytes);
        sound_ = std::move(s);
    });
}

void MoDisplayLoader::doLoad() {
    content_.reset();
    startFetch([this](std::string bytes) {
        if (engine::skin::SkinLibrary::looksLikeLibrary(bytes)) {
            auto lib = engine::skin::SkinLibrary::parse(bytes, src());
            engine::skin::ClassSpace::application().add(lib);
            content_ = lib->root();
        } else {
            content_ = engine::make<engine::Bitmap>(engine::decodePicture(bytes, src()));
        }
    });
}

} // namespace mkit
