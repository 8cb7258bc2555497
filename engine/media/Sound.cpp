/*
 * Decodes whole sound files to PCM in the mixer's output format and plays them on SDL_mixer
 * channels, or against loop timers when no device is in use. Decoding needs open() first, since
 * the format comes from it. play() either parks a channel on a sound that is not ready or passes
 * it to start(); a natural end reaches complete(), which sends the event, while release() alone
 * ends a channel silently. The hook for finished channels only posts to g_loop, and the work on
 * channels is done on the loop.
 */
#include "engine/media/Sound.h"

#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/WeakCall.h"
#include "engine/core/WorkPool.h"
#include "engine/loader/Fetcher.h"
#include "engine/media/AlsaQuiet.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace engine {
namespace {
bool g_forceNull = false;
// Guards g_loop, which play() sets and the finished hook reads.
std::mutex g_loopMutex;
Loop* g_loop = nullptr; // the loop that receives completions from the audio thread

bool wantsNull() {
    if (g_forceNull)
        return true;
    const char* a = std::getenv("VARNOK_AUDIO");
    if (a && std::strcmp(a, "null") == 0)
        return true;
    const char* d = std::getenv("SDL_AUDIODRIVER");
    return d && std::strcmp(d, "dummy") == 0;
}
} // namespace

// Counts only before the mixer is opened, as open() chooses the device once.
void Mixer::forceNull(bool v) {
    g_forceNull = v;
}

Mixer& Mixer::instance() {
    static Mixer m;
    return m;
}

Mixer::Mixer() = default;

Mixer::~Mixer() {
    // Unhooked first, so that closing the audio does not call back into a mixer being destroyed.
    if (!null_ && opened_)
        Mix_ChannelFinished(nullptr);
    // Dropped before Mix_CloseAudio, so a chunk whose last owner is in this list is freed while
    // the mixer is still open.
    active_.clear();
    if (opened_)
        Mix_CloseAudio();
    if (sdlAudio_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Mixer::open() {
    if (opened_)
        return;
    auto tryOpen = [&]() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        sdlAudio_ = true;
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            // SDL reads SDL_AUDIODRIVER when its audio part is initialised, so that part is shut
            // again for the second try to pick up "dummy".
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            sdlAudio_ = false;
            return false;
        }
        return true;
    };
    quietAlsaLibraryMessages();
    const bool asked = wantsNull();
    bool real = !asked && tryOpen();
    if (!real) {
        // Decode through SDL's silent driver and play in loop time.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The silent driver is needed too: SDL_mixer decodes to the format of an open mixer.
        if (!tryOpen())
            throw std::runtime_error(std::string("cannot start audio decoding: ") + Mix_GetError());
        // Said only when a device was wanted: silence that was asked for is no news.
        if (!asked)
            logInfo("sound: no audio device in use, sounds play silently");
    }
    null_ = !real;
    opened_ = true;
    Uint16 format = 0;
    // Asks for the format in use, which may differ from the one requested.
    Mix_QuerySpec(&freq_, &format, &channelsOut_);
    bytesPerSample_ = SDL_AUDIO_BITSIZE(format) / 8;
    if (!null_) {
        channels_ = Mix_AllocateChannels(32);
        // With a device, active_ has one slot for each SDL channel, indexed by its number and null
        // when free. Without one it is a plain list of what is playing.
        active_.assign(channels_, nullptr);
        Mix_ChannelFinished(&Mixer::onChannelFinished);
    }
}

namespace {
// The error travels as text because the callers treat it differently: decodeFrom() throws it,
// decodeOffLoop() logs it.
struct Decoded {
    std::vector<std::uint8_t> pcm;
    std::string error; // empty when decoded
};

// SDL_mixer's decoders in one thread at a time: they are not documented as reentrant.
std::mutex g_decodeMutex;

// Any thread, once the mixer is open: the whole file as PCM in the mixer's output format.
Decoded decodePcm(const std::string& bytes, const std::string& name) {
    // SDL keeps a thread's error text in storage it frees only for its own threads.
    static std::once_flag cleanup;
    std::call_once(cleanup, [] { WorkPool::atWorkerExit([] { SDL_TLSCleanup(); }); });
    Decoded d;
    if (bytes.empty()) {
        d.error = "cannot decode sound " + name + ": no data";
        return d;
    }
    std::lock_guard<std::mutex> lock(g_decodeMutex);
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 hands rw over to be closed, on failure as well.
    Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!chunk) {
        d.error = "cannot decode sound " + name + ": " + Mix_GetError();
        return d;
    }
    d.pcm.assign(chunk->abuf, chunk->abuf + chunk->alen);
    Mix_FreeChunk(chunk);
    return d;
}
} // namespace

void Sound::decodeFrom(const std::string& bytes) {
    Mixer& m = Mixer::instance();
    m.open();
    Decoded d = decodePcm(bytes, name_);
    if (!d.error.empty())
        throw std::runtime_error(d.error);
    pcm_ = std::move(d.pcm);
    // Bytes for one second: 44100 Hz, 2 channels and 2 bytes a sample give 176400, so 352800 bytes
    // of PCM last 2000 ms.
    bytesPerSecond_ = m.freq_ * m.channelsOut_ * m.bytesPerSample_;
    lengthMs_ = bytesPerSecond_ ? pcm_.size() * 1000.0 / bytesPerSecond_ : 0;
}

void Sound::decodeOffLoop(std::shared_ptr<const std::string> bytes) {
    Mixer& m = Mixer::instance();
    m.open(); // on the loop's thread, before any worker decodes
    bytesPerSecond_ = m.freq_ * m.channelsOut_ * m.bytesPerSample_;
    // Held weakly: a sound dropped meanwhile does not stop the decoding, but its result is
    // discarded.
    std::weak_ptr<Sound> weak = weak_from_this();
    Loop::current().offload(
        [weak, bytes = std::move(bytes), name = name_]() -> std::function<void()> {
            // The outer function uses nothing but its captures; the one it returns is what changes
            // the Sound. The shared pointer lets that std::function be copied without copying the
            // PCM.
            auto d = std::make_shared<Decoded>(decodePcm(*bytes, name));
            return [weak, d] {
                auto self = weak.lock();
                if (!self)
                    return;
                if (!d->error.empty()) {
                    logError(d->error);
                    self->failed_ = true;
                } else {
                    self->pcm_ = std::move(d->pcm);
                    self->lengthMs_ = self->bytesPerSecond_
                                          ? self->pcm_.size() * 1000.0 / self->bytesPerSecond_
                                          : 0;
                }
                // Called after a failure too, once the fields are set.
                self->becameReady();
            };
        },
        "sound decoded " + name_, "sound");
}

// Throws when the bytes cannot be decoded, so a caller does not get a Sound without its data.
std::shared_ptr<Sound> Sound::decode(const std::string& bytes, const std::string& name) {
    auto s = std::make_shared<Sound>(Key{});
    s->name_ = name;
    s->decodeFrom(bytes);
    return s;
}

Sound::~Sound() {
    if (fetch_)
        fetch_->cancel();
}

void Mixer::applyVolume(SoundChannel& c) {
    // Without an SDL channel there is nothing to set yet; start() calls this again once it has
    // one.
    if (null_ || c.mixChannel_ < 0)
        return;
    double v = muted_ ? 0 : c.volume_ * master_;
    Mix_Volume(c.mixChannel_, static_cast<int>(v * MIX_MAX_VOLUME + 0.5));
    // Panning lowers the far side and does not raise the near one: pan 0.5 gives right 254 (1.5
    // cut to 1) and left 127.
    int right = static_cast<int>(std::clamp(1 + c.pan_, 0.0, 1.0) * 254);
    int left = static_cast<int>(std::clamp(1 - c.pan_, 0.0, 1.0) * 254);
    Mix_SetPanning(c.mixChannel_, static_cast<Uint8>(left), static_cast<Uint8>(right));
}

std::shared_ptr<SoundChannel> Mixer::play(const std::shared_ptr<Sound>& sound, double startMs,
                                          double volume, double pan) {
    open();
    if (!sound)
        return nullptr;
    if (!Loop::exists())
        throw std::logic_error("sound playback needs an engine::Loop");
    startMs = std::max(0.0, startMs);
    if (sound->ready() && (sound->failed() || sound->length() <= 0)) {
        // Nothing to play: refusing keeps an endless repeat from spinning on an empty sound.
        logWarning("sound " + sound->name() + " has nothing to play");
        return nullptr;
    }
    if (sound->ready() && startMs >= sound->length()) {
        logWarning("sound " + sound->name() + ": start position lies past its end");
        return nullptr;
    }
    {
        // The lock ends with this block, before start() is called.
        std::lock_guard<std::mutex> lock(g_loopMutex);
        g_loop = &Loop::current();
    }
    auto c = std::make_shared<SoundChannel>();
    c->sound_ = sound;
    c->startOffset_ = startMs;
    c->volume_ = std::clamp(volume, 0.0, 1.0);
    c->pan_ = std::clamp(pan, -1.0, 1.0);
    if (!sound->ready()) {
        // Starts when the streamed data arrives.
        c->waiting_ = true;
        // Counts as playing already, but is not in active_ and takes up no mixer channel while it
        // waits.
        c->playing_ = true;
        sound->waiting_.push_back(c);
        return c;
    }
    if (!start(c))
        return nullptr;
    return c;
}

bool Mixer::start(const std::shared_ptr<SoundChannel>& c) {
    Loop& loop = Loop::current();
    const auto& sound = c->sound_;
    // play() checks the offset against the length only for a ready sound; for one that had to
    // wait, it is cut to the length here.
    double startMs = std::min(c->startOffset_, sound->length());
    c->startedAt_ = loop.now();
    if (null_) {
        // Keeps the same kind of limit as a real device, where a play without a free channel is
        // refused.
        if (busyChannels() >= channels_) {
            logWarning("sound " + sound->name() + ": every channel is busy, play refused");
            return false;
        }
        c->playing_ = true;
        std::weak_ptr<SoundChannel> weak = c;
        // Waits for what is left: a 3000 ms sound started at 1000 ms completes after 2000 ms.
        c->timer_ = loop.setTimeout(
            sound->length() - startMs,
            [this, weak] {
                auto ch = weak.lock();
                if (!ch || !ch->playing_)
                    return;
                // This timer has fired, so release() must not try to clear it.
                ch->timer_ = 0;
                complete(ch);
            },
            "soundComplete");
        active_.push_back(c);
        return true;
    }
    // Start `startMs` into the sound: a chunk over the tail of the decoded data (no copy).
    std::size_t offset = static_cast<std::size_t>(startMs / 1000.0 * sound->bytesPerSecond_);
    std::size_t frame = static_cast<std::size_t>(channelsOut_ * bytesPerSample_);
    // Back to a whole frame, or left and right samples would change places. At 176400 bytes a
    // second with 4-byte frames, 0.1 ms gives byte 17, cut to 16.
    offset -= offset % frame;
    offset = std::min(offset, sound->pcm_.size());
    // The chunk borrows the sound's PCM: c->sound_ keeps it alive, and pcm_ must not be replaced
    // while the chunk plays. Mix_FreeChunk frees only the chunk itself.
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(const_cast<Uint8*>(sound->pcm_.data()) + offset,
                                         static_cast<Uint32>(sound->pcm_.size() - offset));
    if (!chunk)
        return false;
    c->chunk_ = {chunk, [](Mix_Chunk* k) { Mix_FreeChunk(k); }};
    int ch = Mix_PlayChannel(-1, chunk, 0);
    if (ch < 0) {
        logWarning("sound " + sound->name() + ": every channel is busy, play refused");
        return false;
    }
    c->mixChannel_ = ch;
    c->playing_ = true;
    // A very short chunk may end before this line; the hook only posts, so finished() runs on a
    // later turn and finds the slot filled.
    active_[ch] = c;
    // An SDL channel keeps the volume of the sound it played before, so it is set for each start.
    applyVolume(*c);
    return true;
}

void Mixer::complete(const std::shared_ptr<SoundChannel>& c) {
    c->startOffset_ = c->sound_->ready() ? c->sound_->length() : c->startOffset_;
    // True when a loop timer ends the sound; finished() has already emptied the slot and cleared
    // playing_.
    if (c->playing_)
        release(*c);
    c->playing_ = false;
    // Sent last, when the channel is out of active_, so a listener can start another sound in its
    // place.
    Event done(Event::SOUND_COMPLETE);
    c->dispatchEvent(done);
}

// The caller must hold its own share of the channel, as active_ gives up its share here.
void Mixer::release(SoundChannel& c) {
    c.playing_ = false;
    if (null_) {
        if (c.timer_ && Loop::exists())
            Loop::current().clearTimer(c.timer_);
        c.timer_ = 0;
        auto it = std::find_if(active_.begin(), active_.end(),
                               [&](const auto& p) { return p.get() == &c; });
        if (it != active_.end())
            active_.erase(it);
        return;
    }
    int ch = c.mixChannel_;
    c.mixChannel_ = -1;
    if (ch >= 0) {
        auto keep = active_[ch]; // halting calls the finished hook, which must find nothing
        active_[ch] = nullptr;
        // Halting runs onChannelFinished() on this thread, and that takes g_loopMutex, so this
        // must not be reached with the mutex held.
        Mix_HaltChannel(ch);
    }
}

void Mixer::onChannelFinished(int channel) {
    // Audio thread: hand over to the loop and touch nothing else.
    std::lock_guard<std::mutex> lock(g_loopMutex);
    if (g_loop)
        g_loop->post([channel] { Mixer::instance().finished(channel); }, "soundComplete");
}

void Mixer::finished(int ch) {
    if (ch < 0 || ch >= static_cast<int>(active_.size()))
        return;
    auto c = active_[ch];
    if (!c)
        return; // stopped by us
    active_[ch] = nullptr;
    c->mixChannel_ = -1;
    c->playing_ = false;
    complete(c);
}

int Mixer::busyChannels() const {
    // Works for both layouts of active_: free slots are null with a device, and the list has no
    // null entries without one.
    return static_cast<int>(
        std::count_if(active_.begin(), active_.end(), [](const auto& p) { return p != nullptr; }));
}

void Mixer::setMasterVolume(double v) {
    // Multiplied with each channel's own volume: 0.5 here and 0.5 there reach SDL as 32 of 128.
    master_ = std::clamp(v, 0.0, 1.0);
    for (auto& c : active_)
        if (c)
            applyVolume(*c);
}

void Mixer::setMuted(bool m) {
    // master_ is left alone, so unmuting brings back the former volume.
    muted_ = m;
    for (auto& c : active_)
        if (c)
            applyVolume(*c);
}

} // namespace engine
