#pragma once
// A decoded sound (MP3, OGG or WAV) and the channels that play it.
//
// On the desktop playback runs on SDL_mixer when an audio device opens. Otherwise - and always when
// VARNOK_AUDIO=null or SDL's driver is "dummy", as in tests - the null backend plays in loop time:
// a channel of a 2000 ms sound completes 2000 ms later, virtual or real. Decoding works in both
// (the null backend opens SDL's silent dummy driver only to decode). The game never fails for
// lack of a sound card; the mixer says once in the log which backend it uses. The browser build
// plays through Web Audio (engine/platform/web/WebSound.cpp).
#include "engine/event/EventDispatcher.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace engine {

class FetchHandle;
class SoundChannel;
namespace web {
struct WebSoundHooks; // the browser's Web Audio backend
}

class Sound : public std::enable_shared_from_this<Sound> {
public:
    // Decodes a whole file. Throws std::runtime_error("cannot decode sound <name>: <why>").
    static std::shared_ptr<Sound> decode(const std::string& bytes, const std::string& name);
    // The same off the loop's thread (Loop::offload): the sound is not ready until the decoded
    // data arrives on a later turn; plays asked for before that start when it does. A sound that
    // cannot be decoded is logged ("cannot decode sound <name>: <why>") and its plays complete at
    // once, as a stream's do. The bytes are shared, not copied, and must not change meanwhile.
    static std::shared_ptr<Sound> decodeLater(std::shared_ptr<const std::string> bytes,
                                              const std::string& name);
    // A sound that streams from a path or URL: fetched and decoded in the background. Plays asked
    // for before it is ready start as soon as it is; a sound that cannot be fetched or decoded is
    // logged and its plays complete at once.
    static std::shared_ptr<Sound> stream(const std::string& source, bool remoteOnly = false);
    bool ready() const { return ready_; }
    bool failed() const { return failed_; }
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    const std::string& name() const { return name_; }
    double length() const { return lengthMs_; } // milliseconds

    struct Key {
    private:
        friend class Sound;
        Key() = default;
    };
    explicit Sound(Key) {}

private:
    friend class Mixer;
    friend struct web::WebSoundHooks;
    std::string name_;
    double lengthMs_ = 0;
    void decodeFrom(const std::string& bytes);
    // Starts decoding off the loop; becameReady() follows on a later turn.
    void decodeOffLoop(std::shared_ptr<const std::string> bytes);
    void becameReady();

    std::vector<std::uint8_t> pcm_; // in the mixer's output format
    int bytesPerSecond_ = 0;
    bool ready_ = true, failed_ = false;
    std::vector<std::weak_ptr<SoundChannel>> waiting_; // plays asked for before the data came
    std::shared_ptr<FetchHandle> fetch_;
    std::uint32_t buffer_ = 0; // browser: the page's decoded buffer
};

// One playing pass of a sound. Sends "soundComplete" (on the loop) when it reaches the end.
class SoundChannel : public EventDispatcher {
public:
    ~SoundChannel() override;
    double position() const; // milliseconds from the sound's start
    double volume() const { return volume_; }
    double pan() const { return pan_; }
    void setVolume(double v);
    void setPan(double p);
    void stop();
    bool playing() const { return playing_; }
    const std::shared_ptr<Sound>& sound() const { return sound_; }

private:
    friend class Mixer;
    friend class Sound;
    friend struct web::WebSoundHooks;
    std::shared_ptr<Sound> sound_;
    double startOffset_ = 0; // ms into the sound where this pass started
    double startedAt_ = 0;   // loop time at start
    double volume_ = 1, pan_ = 0;
    bool playing_ = false;
    int mixChannel_ = -1;
    bool waiting_ = false;    // asked to play a streamed sound that has not arrived yet
    std::uint64_t timer_ = 0; // null backend (and a silent pass in the browser): its end
    std::uint32_t voice_ = 0; // browser: the pass's id in the page's audio
    std::unique_ptr<::Mix_Chunk, void (*)(::Mix_Chunk*)> chunk_{nullptr, nullptr};
};

class Mixer {
public:
    static Mixer& instance();
    ~Mixer();

    bool isNull() const { return null_; }
    // Starts a pass at `startMs` with volume and pan; nullptr (with a log line) when every channel
    // is busy or the start lies past the end.
    std::shared_ptr<SoundChannel> play(const std::shared_ptr<Sound>& sound, double startMs = 0,
                                       double volume = 1, double pan = 0);
    // The player's own volume over everything, and mute (`--mute`).
    double masterVolume() const { return master_; }
    void setMasterVolume(double v);
    bool muted() const { return muted_; }
    void setMuted(bool m);
    int channelCount() const { return channels_; }
    int busyChannels() const;

    // Chooses the null backend before the first use (`--mute` does not need it; tests do).
    static void forceNull(bool v);

private:
    friend class Sound;
    friend class SoundChannel;
    friend struct web::WebSoundHooks;
    Mixer();
    void open();
    void applyVolume(SoundChannel& c);
    void finished(int mixChannel);                      // on the loop
    bool start(const std::shared_ptr<SoundChannel>& c); // begins the actual pass
    void complete(const std::shared_ptr<SoundChannel>& c);
    void release(SoundChannel& c);
    static void onChannelFinished(int channel); // audio thread

    bool null_ = true;
    bool opened_ = false;
    bool sdlAudio_ = false;
    int freq_ = 44100, channelsOut_ = 2, bytesPerSample_ = 2;
    int channels_ = 32;
    double master_ = 1;
    bool muted_ = false;
    // Channels playing now: by mixer channel on the real backend, in any order on the null one.
    std::vector<std::shared_ptr<SoundChannel>> active_;
};

} // namespace engine
