/*
 * Plays effects and background music by resource id. A name may be a comma-separated list, from
 * which choose picks one entry at random before anything is looked up. play counts the running
 * sounds of each chosen name and its completion listener counts them down again, while music goes
 * to BgmPlayer without being counted. Both get their sound from one replaceable source function.
 */
#include "common/center/SoundCenter.h"

#include "common/manager/resource/RM.h"
#include "common/manager/resource/SndManager.h"
#include "common/system/SysSetting.h"

#include <stdexcept>

namespace common {
namespace {
// The sound manager's sound of an id, decoded once per loaded file (or streamed). Decoding runs off
// the loop's thread: a whole music takes tens of milliseconds, longer than a frame, and the login
// music starts while the login panel fades in. A play asked for meanwhile starts when it is ready.
std::shared_ptr<engine::Sound> fromSoundManager(const std::string& id) {
    // The map holds the loaded bytes as its key, so their address cannot be reused by another file
    // while the decoded sound is cached.
    static std::map<std::shared_ptr<engine::SoundBytes>, std::shared_ptr<engine::Sound>> decoded;
    auto bytes = RM::SND()->getSound(id); // raises the manager's error for an unknown id
    if (!bytes->streamFrom.empty())
        return engine::Sound::stream(bytes->streamFrom);
    auto& sound = decoded[bytes];
    // This pointer refers to the string inside the SoundBytes but shares ownership of the whole
    // object, so the data outlives a decode still running on another thread.
    if (!sound)
        sound = engine::Sound::decodeLater(std::shared_ptr<const std::string>(bytes, &bytes->bytes),
                                           id);
    return sound;
}
SoundCenter::SoundSource& source() {
    static SoundCenter::SoundSource s = fromSoundManager;
    return s;
}
} // namespace

void SoundCenter::setSoundSource(SoundSource s) {
    // An empty function brings back the sound manager.
    source() = s ? std::move(s) : fromSoundManager;
}

SoundCenter::SoundCenter() {
    mkit::BgmPlayer::getInstance()->setDelay(500, 33);
}

std::string SoundCenter::choose(const std::string& name) {
    if (name.find(',') == std::string::npos)
        return name;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        auto comma = name.find(',', start);
        // At the last part comma is npos, and the huge length that results is cut by substr to the
        // rest of the string.
        parts.push_back(name.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // For "a,b,c" a draw of 0.5 gives 1.5, cut to index 1, which is "b". The min below covers a
    // draw that rounds up to 1.0, which would index past the end.
    auto i = static_cast<std::size_t>(parts.size() * unit(random_));
    return parts[std::min(i, parts.size() - 1)];
}

std::shared_ptr<mkit::MoSound> SoundCenter::getMoSound(const std::string& name) {
    return std::make_shared<mkit::MoSound>(name, source()(name));
}

std::shared_ptr<mkit::MoSound> SoundCenter::play(const std::string& requested, double volume,
                                                 double pan) {
    std::string name = choose(requested);
    // Counted under the chosen entry, so the entries of a list have separate limits.
    auto it = counts_.find(name);
    if (it != counts_.end() && it->second > SysSetting::maxSoundChannel)
        return nullptr;
    auto sound = getMoSound(name);
    counts_[name] += 1;
    // A volume of 1 stands for the global volume; another value is used as given and is not scaled
    // by it.
    sound->setVolume(volume == 1 ? globalVolume_ : volume);
    sound->setPan(pan);
    // The listener can outlive this object. The weak token expires with it, so a sound that ends
    // later does not touch counts_.
    std::weak_ptr<int> alive = alive_;
    sound->addEventListener(engine::Event::SOUND_COMPLETE, [this, alive, name](engine::Event&) {
        if (alive.expired())
            return;
        auto c = counts_.find(name);
        if (c != counts_.end() && c->second > 0)
            c->second -= 1;
    });
    sound->play(1);
    if (sound->status() == mkit::MoSound::STOPPED) { // refused by the mixer: not counted
        counts_[name] -= 1;
        return nullptr;
    }
    return sound;
}

int SoundCenter::playing(const std::string& name) const {
    auto it = counts_.find(name);
    return it == counts_.end() ? 0 : it->second;
}

void SoundCenter::bgmPlay(const std::string& name, mkit::BgmPlayer::OnStop onStop) {
    mkit::BgmPlayer::getInstance()->play(getMoSound(choose(name)), std::move(onStop));
}

void SoundCenter::bgmPause() {
    mkit::BgmPlayer::getInstance()->pause();
}
void SoundCenter::bgmContinue() {
    mkit::BgmPlayer::getInstance()->continu();
}
void SoundCenter::bgmStop(mkit::BgmPlayer::OnStop onStop) {
    mkit::BgmPlayer::getInstance()->stop(std::move(onStop));
}
bool SoundCenter::bgmIsPlaying() const {
    return mkit::BgmPlayer::getInstance()->playing();
}

// Reaches the music at once, but effects only from their next play on, since play reads the value
// when it starts a sound.
void SoundCenter::setGlobalVolume(double v) {
    globalVolume_ = v;
    mkit::BgmPlayer::getInstance()->setVolume(v);
}

} // namespace common
