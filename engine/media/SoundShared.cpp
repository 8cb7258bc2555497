// What a sound and its channel do alike on every backend (the desktop's SDL_mixer in Sound.cpp,
// the browser's Web Audio in platform/web/WebSound.cpp): a sound decoded later or streamed, the
// plays that waited for it started once it is ready, a channel's position, volume, balance and
// stop. Each backend has its own decoding (`decodeOffLoop`) and its own Mixer.
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/WeakCall.h"
#include "engine/loader/Fetcher.h"
#include "engine/media/Sound.h"

#include <algorithm>
#include <memory>
#include <string>

namespace engine {

std::shared_ptr<Sound> Sound::decodeLater(std::shared_ptr<const std::string> bytes,
                                          const std::string& name) {
    auto s = std::make_shared<Sound>(Key{});
    s->name_ = name;
    s->ready_ = false;
    s->decodeOffLoop(bytes ? std::move(bytes) : std::make_shared<const std::string>());
    return s;
}

std::shared_ptr<Sound> Sound::stream(const std::string& source, bool remoteOnly) {
    auto s = std::make_shared<Sound>(Key{});
    s->name_ = source;
    s->ready_ = false;
    std::weak_ptr<Sound> weak = s;
    FetchHandlers h;
    h.done = weakCall(weak, [](Sound& self, std::string bytes) {
        self.decodeOffLoop(std::make_shared<const std::string>(std::move(bytes)));
    });
    h.error = [weak](const std::string& message) {
        auto self = weak.lock();
        if (!self)
            return;
        logError("cannot stream sound " + self->name_ + ": " + message);
        self->failed_ = true;
        self->becameReady();
    };
    s->fetch_ = Fetcher::fetch(source, std::move(h), remoteOnly);
    return s;
}

void Sound::becameReady() {
    ready_ = true;
    fetch_.reset();
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& w : waiting) {
        auto c = w.lock();
        if (!c || !c->waiting_)
            continue; // stopped meanwhile
        c->waiting_ = false;
        if (failed_ || !Mixer::instance().start(c))
            Mixer::instance().complete(c);
    }
}

SoundChannel::~SoundChannel() = default;

double SoundChannel::position() const {
    if (!playing_ || waiting_ || !Loop::exists())
        return startOffset_;
    double p = startOffset_ + (Loop::current().now() - startedAt_);
    return std::min(p, sound_ ? sound_->length() : p);
}

void SoundChannel::setVolume(double v) {
    volume_ = std::clamp(v, 0.0, 1.0);
    if (playing_)
        Mixer::instance().applyVolume(*this);
}

void SoundChannel::setPan(double p) {
    pan_ = std::clamp(p, -1.0, 1.0);
    if (playing_)
        Mixer::instance().applyVolume(*this);
}

void SoundChannel::stop() {
    if (waiting_) {
        waiting_ = false;
        playing_ = false;
        return;
    }
    if (!playing_)
        return;
    startOffset_ = position();
    Mixer::instance().release(*this);
}

} // namespace engine
