#pragma once
// Every sound the game plays: effects by resource id with a per-name limit, and the background
// music through BgmPlayer. Sounds come from the sound manager by resource id.
#include "mkit/sound/BgmPlayer.h"
#include "mkit/sound/MoSound.h"
#include "mkit/utils/core/Singleton.h"

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace common {

class SoundCenter : public mkit::SingletonOf<SoundCenter> {
public:
    using SoundSource = std::function<std::shared_ptr<engine::Sound>(const std::string& id)>;

    SoundCenter();

    // The sound that plays, or none when the per-name limit refuses it.
    std::shared_ptr<mkit::MoSound> play(const std::string& name, double volume = 1, double pan = 0);
    void bgmPlay(const std::string& name, mkit::BgmPlayer::OnStop onStop = nullptr);
    void bgmPause();
    void bgmContinue();
    void bgmStop(mkit::BgmPlayer::OnStop onStop = nullptr);
    bool bgmIsPlaying() const;
    // A new MoSound of the resource; an id the sound manager cannot supply raises its error.
    std::shared_ptr<mkit::MoSound> getMoSound(const std::string& name);

    double globalVolume() const { return globalVolume_; }
    void setGlobalVolume(double v);

    // Where sounds come from (the sound manager; tests may give their own).
    static void setSoundSource(SoundSource source);
    void seed(unsigned s) { random_.seed(s); }
    int playing(const std::string& name) const;

private:
    std::string choose(const std::string& name);

    double globalVolume_ = 1;
    std::map<std::string, int> counts_;
    std::mt19937 random_{std::random_device{}()};
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace common
