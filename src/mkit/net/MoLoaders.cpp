#include "engine/display/Bitmap.h"
#include "engine/loader/Decode.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/net/MoDisplayLoader.h"
#include "mkit/net/MoSoundLoader.h"
#include "mkit/net/MoStringLoader.h"
#include "mkit/utils/debug/CT.h"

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
            // A faulty symbol costs only itself: the rest of the library is kept and each fault is
            // traced with its line, so one broken window does not stop the game from starting.
            std::vector<engine::skin::SkinProblem> problems;
            auto lib = engine::skin::SkinLibrary::load(bytes, src(), problems);
            for (const auto& p : problems)
                CT::trace("皮肤库有误 ", p.text());
            engine::skin::ClassSpace::application().add(lib);
            content_ = lib->root();
        } else {
            content_ = engine::make<engine::Bitmap>(engine::decodePicture(bytes, src()));
        }
    });
}

} // namespace mkit
