/*
 * Gives one test what message panels run on: a headless stage, the skin, counted sounds and the
 * pop-up centre. Services sets this up in its constructor and takes it down in its destructor,
 * while the skin stays loaded for the whole process. The centres and drivers are process-wide
 * singletons, so reset() drops them at both ends.
 */
#pragma once
// The message panel tests' skin library (fixtures/panels.skin), loaded once into the class space;
// a sound source that counts what is played; and the services a panel needs, started on a
// harness and taken down afterwards.
#include "common/center/PopCenter.h"
#include "common/center/SoundCenter.h"
#include "engine/media/Sound.h"
#include "engine/platform/headless/Harness.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/driver/StageDriver.h"
#include "mkit/sound/BgmPlayer.h"
#include "tests/support/WavFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace paneltest {

inline void loadSkin() {
    static bool loaded = false;
    if (loaded)
        return;
    // Read at run time; without the variable the path is relative to the working directory.
    const char* src = std::getenv("VARNOK_SOURCE_DIR");
    auto path = std::filesystem::path(src ? src : ".") / "tests/mygame/fixtures/panels.skin";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    engine::skin::ClassSpace::application().add(
        engine::skin::SkinLibrary::parse(bytes.str(), "panels.skin"));
    // Set last, so that a parse that throws leaves the next call to try again.
    loaded = true;
}

// A mono 16-bit WAV of 100 ms of silence.
inline std::string silentWav() {
    return soundtest::silence(100);
}

struct Services {
    engine::headless::Harness h{900, 600};
    std::shared_ptr<engine::Sprite> layer = engine::make<engine::Sprite>();
    std::map<std::string, int> played;

    Services() {
        reset();
        loadSkin();
        // The lambda holds this, so the destructor has to clear the source. A new id starts at 0
        // in the map, so its first request makes it 1.
        common::SoundCenter::setSoundSource([this](const std::string& id) {
            ++played[id];
            static auto sound = engine::Sound::decode(silentWav(), "silence");
            return sound;
        });
        h.stage()->addChild(layer);
        mkit::StageDriver::startup(h.stage());
        common::PopCenter::getInstance()->startup(layer);
    }
    ~Services() {
        // The body runs before the members are destroyed, so the singletons go while the stage and
        // layer still exist.
        reset();
        common::SoundCenter::setSoundSource(nullptr);
    }
    static void reset() {
        for (auto* s :
             {static_cast<mkit::Singleton*>(
                  mkit::Singleton::getInstance<common::PopCenter>().get()),
              static_cast<mkit::Singleton*>(
                  mkit::Singleton::getInstance<common::SoundCenter>().get()),
              static_cast<mkit::Singleton*>(mkit::Singleton::getInstance<mkit::BgmPlayer>().get()),
              static_cast<mkit::Singleton*>(
                  mkit::Singleton::getInstance<mkit::StageDriver>().get())})
            if (s)
                s->destory();
    }
};

} // namespace paneltest
