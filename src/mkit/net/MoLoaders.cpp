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
    // What a file holds is read off the loop's thread (a skin library is parsed and its pictures
    // decoded there); the loop only files the library's symbols or wraps the picture.
    struct Made {
        std::shared_ptr<engine::skin::SkinLibrary> lib;
        std::vector<engine::skin::SkinProblem> problems;
        std::shared_ptr<engine::BitmapData> picture;
    };
    startFetchMade(
        [name = src()](const std::string& bytes) -> std::any {
            auto made = std::make_shared<Made>();
            if (engine::skin::SkinLibrary::looksLikeLibrary(bytes))
                made->lib = engine::skin::SkinLibrary::load(bytes, name, made->problems);
            else
                made->picture = engine::decodePicture(bytes, name);
            return made;
        },
        [this](std::any any) {
            auto made = std::any_cast<std::shared_ptr<Made>>(std::move(any));
            if (made->lib) {
                // A faulty symbol costs only itself: the rest of the library is kept and each
                // fault is traced with its line, so one broken window does not stop the game from
                // starting.
                for (const auto& p : made->problems)
                    CT::trace("皮肤库有误 ", p.text());
                engine::skin::ClassSpace::application().add(made->lib);
                content_ = made->lib->root();
            } else {
                content_ = engine::make<engine::Bitmap>(made->picture);
            }
        });
}

} // namespace mkit
