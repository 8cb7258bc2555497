#pragma once
// Loads a sound file into a byte holder; the sound layer decodes it when it is played.
#include "engine/loader/SoundBytes.h"
#include "mkit/net/base/MoLoader.h"

namespace mkit {

class MoSoundLoader : public MoLoader {
public:
    void doLoad() override;
    std::any getData() const override { return sound_; }
    const std::shared_ptr<engine::SoundBytes>& sound() const { return sound_; }
    void stopLoad() override { stopFetch(); }
    void removeHandler() override {
        stopFetch();
        MoLoader::removeHandler();
    }

private:
    std::shared_ptr<engine::SoundBytes> sound_;
};

} // namespace mkit
