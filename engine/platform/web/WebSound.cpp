// Sound in the browser build, silent for now: sounds "decode" (their bytes are only checked to be
// there), a play gives a channel that keeps its volume and pan and plays nothing, and nothing ever
// completes by itself (a stopped channel is simply over). The mixer says so once in the log.
#include "engine/core/Log.h"
#include "engine/media/Sound.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

std::shared_ptr<Sound> Sound::decode(const std::string& bytes, const std::string& name) {
    if (bytes.empty())
        throw std::runtime_error("cannot decode sound " + name + ": the file is empty");
    auto s = std::make_shared<Sound>(Key{});
    s->name_ = name;
    return s;
}

std::shared_ptr<Sound> Sound::decodeLater(std::shared_ptr<const std::string> bytes,
                                          const std::string& name) {
    auto s = std::make_shared<Sound>(Key{});
    s->name_ = name;
    if (!bytes || bytes->empty()) {
        logWarning("cannot decode sound " + name + ": the file is empty");
        s->failed_ = true;
    }
    return s;
}

std::shared_ptr<Sound> Sound::stream(const std::string& source, bool) {
    auto s = std::make_shared<Sound>(Key{});
    s->name_ = source;
    return s;
}

Sound::~Sound() = default;

SoundChannel::~SoundChannel() = default;

double SoundChannel::position() const {
    return startOffset_;
}

void SoundChannel::setVolume(double v) {
    volume_ = std::clamp(v, 0.0, 1.0);
}

void SoundChannel::setPan(double p) {
    pan_ = std::clamp(p, -1.0, 1.0);
}

void SoundChannel::stop() {
    playing_ = false;
}

Mixer& Mixer::instance() {
    static Mixer mixer;
    return mixer;
}

Mixer::Mixer() {
    logInfo("sound: silent in the browser build");
}

Mixer::~Mixer() = default;

std::shared_ptr<SoundChannel> Mixer::play(const std::shared_ptr<Sound>& sound, double startMs,
                                          double volume, double pan) {
    if (!sound)
        return nullptr;
    auto c = std::make_shared<SoundChannel>();
    c->sound_ = sound;
    c->startOffset_ = std::max(0.0, startMs);
    c->setVolume(volume);
    c->setPan(pan);
    c->playing_ = true;
    return c;
}

void Mixer::setMasterVolume(double v) {
    master_ = std::clamp(v, 0.0, 1.0);
}

void Mixer::setMuted(bool m) {
    muted_ = m;
}

int Mixer::busyChannels() const {
    return 0;
}

void Mixer::forceNull(bool) {}

} // namespace engine
