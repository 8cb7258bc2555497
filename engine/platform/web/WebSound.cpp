// Sound in the browser build, through the page's Web Audio.
//
// * Decoding: a sound's bytes (the same MP3, OGG or WAV files the desktop plays) go to the
//   AudioContext's decodeAudioData; the sound is ready on a later turn, as decodeLater's is on the
//   desktop. A file the browser cannot decode is logged ("cannot decode sound <name>: ...") and
//   the sound is silent: plays that waited for it complete at once, later ones are refused.
//   decode() cannot wait in a page: it checks that there are bytes and decodes as decodeLater.
// * Playing: each pass is an AudioBufferSourceNode through its volume, a balance between the two
//   sides as the desktop's (left 1 - pan, right 1 + pan, each at most 1) and the mixer's own gain
//   (the player's volume, 0 when muted) to the speakers; as many passes at once as the desktop's
//   mixer has channels (WebVoices).
// * The page talks back with ids, never pointers (a decoded buffer, a pass's end, the audio
//   starting), and what it says is posted to the loop: nothing of the game runs inside the
//   browser's callbacks, and a word about a sound or a pass that is gone finds nothing.
// * Browsers start audio on the first click or key only. Until then a pass plays silently in loop
//   time, as on the desktop's null backend; when the audio starts, each pass still on begins to
//   sound where loop time has brought it (the login music goes on from there); one that ended
//   meanwhile has completed at its end, as it would have on the desktop.
// * Without Web Audio (an old browser) every sound is logged as not decodable and plays nothing.
//
// For the page's checks `window.varnokAudio` reads the audio's state: `state` (the context's:
// "suspended", "running", or "none"), `playing` (passes sounding now), `playingNames`, `passes`
// (each one's sound, where in it it began to sound, and its own gain), `started`
// (passes handed to the audio so far), `decoded` and `lastDecoded` (sounds), `masterGain`.
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/WeakCall.h"
#include "engine/loader/Fetcher.h"
#include "engine/media/Sound.h"
#include "engine/platform/web/WebLoop.h"
#include "engine/platform/web/WebVoices.h"

#include <emscripten.h>
#include <emscripten/em_js.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>

// --- The page's side. Its state is Module.varnokAudioImpl; window.varnokAudio reads it
// (globalThis: the tests under node have no window). (The formatter reads these bodies as C++ and
// would split a "===": they compare with "==".)

// Opens the AudioContext (suspended until a click or key resumes it); 0 without Web Audio.
EM_JS(int, varnok_audio_open, (), {
    if (Module.varnokAudioImpl)
        return Module.varnokAudioImpl.ctx ? 1 : 0;
    var A = {
        ctx : null,
        master : null,
        buffers : new Map(),
        pending : new Map(),
        voices : new Map(),
        started : 0,
        decoded : 0,
        lastDecoded : ""
    };
    Module.varnokAudioImpl = A;
    var view = {};
    var expose = function(name, get) {
        Object.defineProperty(view, name, {get : get, enumerable : true});
    };
    expose(
        "state", function() { return A.ctx ? A.ctx.state : "none"; });
    expose(
        "playing", function() { return A.voices.size; });
    expose(
        "playingNames", function() {
            return Array.from(
                A.voices.values(), function(v) { return v.name; });
        });
    // Each pass sounding now: its sound, where in it it started sounding, its volume.
    expose(
        "passes", function() {
            return Array.from(
                A.voices.values(), function(v) {
                    return {name : v.name, fromMs : v.fromMs, gain : v.volume.gain.value};
                });
        });
    expose(
        "started", function() { return A.started; });
    expose(
        "decoded", function() { return A.decoded; });
    expose(
        "lastDecoded", function() { return A.lastDecoded; });
    expose(
        "masterGain", function() { return A.master ? A.master.gain.value : 0; });
    globalThis.varnokAudio = Object.freeze(view);
    var Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Context)
        return 0;
    try {
        A.ctx = new Context();
    } catch (e) {
        console.warn("sound: no AudioContext: " + e);
        return 0;
    }
    A.master = A.ctx.createGain();
    A.master.connect(A.ctx.destination);
    A.ctx.onstatechange = function() {
        _varnok_web_audio_state(A.ctx.state == "running" ? 1 : 0);
    };
    var resume = function() {
        if (A.ctx.state != "running" && A.ctx.state != "closed")
            A.ctx.resume().catch(
                function(e) { console.warn("sound: the audio did not start: " + e); });
    };
    [ "pointerdown", "mousedown", "touchend", "keydown" ].forEach(
        function(type) { window.addEventListener(type, resume, true); });
    return 1;
});

EM_JS(int, varnok_audio_running, (), {
    var A = Module.varnokAudioImpl;
    return A && A.ctx && A.ctx.state == "running" ? 1 : 0;
});

// Hands a copy of the bytes to decodeAudioData; the answer comes back through
// _varnok_web_audio_decoded(buffer, length in ms, error or 0), unless forgotten meanwhile.
EM_JS(void, varnok_audio_decode, (unsigned buffer, const char* bytes, int size, const char* name), {
    var A = Module.varnokAudioImpl;
    var id = buffer >>> 0;
    var label = UTF8ToString(name);
    var copy = HEAPU8.slice(bytes, bytes + size).buffer;
    A.pending.set(id, label);
    var report = function(lengthMs, error) {
        if (!A.pending.has(id))
            return;
        A.pending.delete(id);
        var text = 0;
        if (error != null) {
            var n = lengthBytesUTF8(error) + 1;
            text = _malloc(n);
            stringToUTF8(error, text, n);
        }
        _varnok_web_audio_decoded(id, lengthMs, text);
    };
    var failed = function(e) {
        report(0, String((e && e.message) || e || "unknown error") || "unknown error");
    };
    try {
        A.ctx.decodeAudioData(copy).then(
            function(b) {
                if (!A.pending.has(id))
                    return;
                A.buffers.set(id, {buffer : b, name : label});
                A.decoded++;
                A.lastDecoded = label;
                report(b.duration * 1000, null);
            },
            failed);
    } catch (e) {
        failed(e);
    }
});

EM_JS(void, varnok_audio_forget, (unsigned buffer), {
    var A = Module.varnokAudioImpl;
    if (!A)
        return;
    A.pending.delete(buffer >>> 0);
    A.buffers.delete(buffer >>> 0);
});

// Starts pass `voice` of a decoded buffer `offsetMs` into it; 0 when the buffer is not there. Its
// natural end comes back through _varnok_web_audio_ended(voice).
EM_JS(int, varnok_audio_start,
      (unsigned voice, unsigned buffer, double offsetMs, double volume, double left, double right),
      {
          var A = Module.varnokAudioImpl;
          var b = A && A.ctx ? A.buffers.get(buffer >>> 0) : undefined;
          if (!b)
              return 0;
          var ctx = A.ctx;
          var id = voice >>> 0;
          var v = {
              src : ctx.createBufferSource(),
              volume : ctx.createGain(),
              left : ctx.createGain(),
              right : ctx.createGain(),
              merge : ctx.createChannelMerger(2),
              name : b.name,
              fromMs : offsetMs
          };
          var split = ctx.createChannelSplitter(2);
          v.src.buffer = b.buffer;
          // A mono sound is heard on both sides before the balance, as on the desktop.
          v.volume.channelCount = 2;
          v.volume.channelCountMode = "explicit";
          v.volume.channelInterpretation = "speakers";
          v.volume.gain.value = volume;
          v.left.gain.value = left;
          v.right.gain.value = right;
          v.src.connect(v.volume);
          v.volume.connect(split);
          split.connect(v.left, 0);
          split.connect(v.right, 1);
          v.left.connect(v.merge, 0, 0);
          v.right.connect(v.merge, 0, 1);
          v.merge.connect(A.master);
          v.src.onended = function() {
              if (A.voices.get(id) != v)
                  return;
              A.voices.delete(id);
              v.merge.disconnect();
              _varnok_web_audio_ended(id);
          };
          A.voices.set(id, v);
          A.started++;
          v.src.start(0, Math.min(offsetMs / 1000, b.buffer.duration));
          return 1;
      });

// A pass's volume and balance, in a few milliseconds (a fade's steps do not click).
EM_JS(void, varnok_audio_set, (unsigned voice, double volume, double left, double right), {
    var A = Module.varnokAudioImpl;
    var v = A ? A.voices.get(voice >>> 0) : undefined;
    if (!v)
        return;
    var t = A.ctx.currentTime;
    v.volume.gain.setTargetAtTime(volume, t, 0.005);
    v.left.gain.setTargetAtTime(left, t, 0.005);
    v.right.gain.setTargetAtTime(right, t, 0.005);
});

// Stops a pass; its end is not reported.
EM_JS(void, varnok_audio_stop, (unsigned voice), {
    var A = Module.varnokAudioImpl;
    var v = A ? A.voices.get(voice >>> 0) : undefined;
    if (!v)
        return;
    A.voices.delete(voice >>> 0);
    v.src.onended = null;
    try {
        v.src.stop();
    } catch (e) {
    }
    v.merge.disconnect();
});

EM_JS(void, varnok_audio_master, (double gain), {
    var A = Module.varnokAudioImpl;
    if (A && A.master)
        A.master.gain.value = gain;
});

namespace engine::web {

// What the page reports, on the loop.
struct WebSoundHooks {
    static void decoded(std::uint32_t buffer, double lengthMs, const std::string& error);
    static void ended(std::uint32_t voice);
    static void audioRuns();
    // Hands a pass to the page's audio `atMs` into its sound; false when it could not start.
    static bool sound(SoundChannel& c, double atMs);
    // Keeps a pass silent in loop time: it completes when it would have reached its end.
    static void silent(const std::shared_ptr<SoundChannel>& c, double remainingMs);
    static std::shared_ptr<SoundChannel> channelOf(std::uint32_t voice);
};

} // namespace engine::web

namespace engine {
namespace {

bool g_forceNull = false;

web::WebVoices& voices() {
    static web::WebVoices v(Mixer::instance().channelCount());
    return v;
}

// The sounds whose bytes the page is decoding, by buffer id.
std::map<std::uint32_t, std::weak_ptr<Sound>>& decoding() {
    static std::map<std::uint32_t, std::weak_ptr<Sound>> d;
    return d;
}
std::uint32_t g_nextBuffer = 1;

// The balance of the desktop's mixer: full on both sides in the middle.
double leftOf(double pan) {
    return std::clamp(1 - pan, 0.0, 1.0);
}
double rightOf(double pan) {
    return std::clamp(1 + pan, 0.0, 1.0);
}

// From the browser's callbacks into the loop, on its next turn.
void onLoop(std::function<void()> fn, const char* name) {
    if (!Loop::exists())
        return;
    Loop::current().post(std::move(fn), name);
    web::turnLoopSoon();
}

} // namespace
} // namespace engine

extern "C" {

EMSCRIPTEN_KEEPALIVE void varnok_web_audio_decoded(unsigned buffer, double lengthMs, char* error) {
    std::string why = error ? error : "";
    const bool failed = error != nullptr;
    std::free(error);
    if (failed && why.empty())
        why = "unknown error";
    engine::onLoop(
        [buffer, lengthMs, why] { engine::web::WebSoundHooks::decoded(buffer, lengthMs, why); },
        "sound decoded");
}

EMSCRIPTEN_KEEPALIVE void varnok_web_audio_ended(unsigned voice) {
    engine::onLoop([voice] { engine::web::WebSoundHooks::ended(voice); }, "soundComplete");
}

EMSCRIPTEN_KEEPALIVE void varnok_web_audio_state(int running) {
    if (running)
        engine::onLoop([] { engine::web::WebSoundHooks::audioRuns(); }, "audio started");
}

} // extern "C"

namespace engine {

namespace web {

void WebSoundHooks::decoded(std::uint32_t buffer, double lengthMs, const std::string& error) {
    auto it = decoding().find(buffer);
    if (it == decoding().end())
        return;
    auto sound = it->second.lock();
    decoding().erase(it);
    if (!sound) {
        varnok_audio_forget(buffer);
        return;
    }
    if (!error.empty()) {
        logError("cannot decode sound " + sound->name_ + ": the browser cannot decode it (" +
                 error + ")");
        sound->failed_ = true;
        varnok_audio_forget(buffer);
    } else {
        sound->lengthMs_ = lengthMs;
    }
    sound->becameReady();
}

std::shared_ptr<SoundChannel> WebSoundHooks::channelOf(std::uint32_t voice) {
    for (auto& c : Mixer::instance().active_)
        if (c && c->voice_ == voice)
            return c;
    return nullptr;
}

void WebSoundHooks::ended(std::uint32_t voice) {
    if (auto c = channelOf(voice))
        Mixer::instance().complete(c);
}

void WebSoundHooks::audioRuns() {
    if (!Loop::exists())
        return;
    for (const auto& start : voices().startSilent(Loop::current().now())) {
        auto c = channelOf(start.id);
        if (!c)
            continue;
        if (c->timer_)
            Loop::current().clearTimer(c->timer_);
        c->timer_ = 0;
        if (!sound(*c, start.positionMs)) {
            voices().find(start.id)->sounding = false;
            silent(c, c->sound_->length() - start.positionMs);
        }
    }
}

bool WebSoundHooks::sound(SoundChannel& c, double atMs) {
    return varnok_audio_start(c.voice_, c.sound_->buffer_, atMs, c.volume_, leftOf(c.pan_),
                              rightOf(c.pan_)) != 0;
}

void WebSoundHooks::silent(const std::shared_ptr<SoundChannel>& c, double remainingMs) {
    std::weak_ptr<SoundChannel> weak = c;
    c->timer_ = Loop::current().setTimeout(
        std::max(0.0, remainingMs),
        [weak] {
            auto ch = weak.lock();
            if (!ch || !ch->playing_)
                return;
            ch->timer_ = 0;
            Mixer::instance().complete(ch);
        },
        "soundComplete");
}

} // namespace web

// --- Sound

void Sound::decodeOffLoop(std::shared_ptr<const std::string> bytes) {
    Mixer& m = Mixer::instance();
    m.open();
    std::string why;
    if (!bytes || bytes->empty())
        why = "the file is empty";
    else if (m.null_)
        why = "this browser has no Web Audio";
    if (!why.empty()) {
        // Failed on a later turn, as a decoding that fails does.
        auto fail = weakCall(weak_from_this(), [why](Sound& self) {
            logError("cannot decode sound " + self.name_ + ": " + why);
            self.failed_ = true;
            self.becameReady();
        });
        if (Loop::exists())
            Loop::current().post(fail, "sound decoded " + name_);
        else
            fail();
        return;
    }
    if (buffer_)
        varnok_audio_forget(buffer_);
    buffer_ = g_nextBuffer++;
    decoding()[buffer_] = weak_from_this();
    varnok_audio_decode(buffer_, bytes->data(), static_cast<int>(bytes->size()), name_.c_str());
}

std::shared_ptr<Sound> Sound::decode(const std::string& bytes, const std::string& name) {
    if (bytes.empty())
        throw std::runtime_error("cannot decode sound " + name + ": the file is empty");
    return decodeLater(std::make_shared<const std::string>(bytes), name);
}

Sound::~Sound() {
    if (fetch_)
        fetch_->cancel();
    if (buffer_) {
        decoding().erase(buffer_);
        varnok_audio_forget(buffer_);
    }
}

// --- SoundChannel

// --- Mixer

void Mixer::forceNull(bool v) {
    g_forceNull = v;
}

Mixer& Mixer::instance() {
    static Mixer m;
    return m;
}

Mixer::Mixer() = default;

Mixer::~Mixer() = default;

void Mixer::open() {
    if (opened_)
        return;
    opened_ = true;
    null_ = g_forceNull || !varnok_audio_open();
    if (null_)
        logWarning("sound: this browser has no Web Audio, sounds play silently");
    else
        logInfo("sound: Web Audio, starting with the first click or key");
    varnok_audio_master(muted_ ? 0 : master_);
}

void Mixer::applyVolume(SoundChannel& c) {
    if (null_ || !c.voice_)
        return;
    const web::Voice* v = voices().find(c.voice_);
    if (v && v->sounding)
        varnok_audio_set(c.voice_, c.volume_, leftOf(c.pan_), rightOf(c.pan_));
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
        logWarning("sound " + sound->name() + " has nothing to play");
        return nullptr;
    }
    if (sound->ready() && startMs >= sound->length()) {
        logWarning("sound " + sound->name() + ": start position lies past its end");
        return nullptr;
    }
    auto c = std::make_shared<SoundChannel>();
    c->sound_ = sound;
    c->startOffset_ = startMs;
    c->volume_ = std::clamp(volume, 0.0, 1.0);
    c->pan_ = std::clamp(pan, -1.0, 1.0);
    if (!sound->ready()) {
        // Starts when the decoded data arrives.
        c->waiting_ = true;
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
    const double startMs = std::min(c->startOffset_, sound->length());
    c->startedAt_ = loop.now();
    const std::uint32_t voice = voices().begin(startMs, sound->length(), loop.now(), false);
    if (!voice) {
        logWarning("sound " + sound->name() + ": every channel is busy, play refused");
        return false;
    }
    c->voice_ = voice;
    c->playing_ = true;
    active_.push_back(c);
    if (!null_ && varnok_audio_running() && web::WebSoundHooks::sound(*c, startMs))
        voices().find(voice)->sounding = true;
    else
        web::WebSoundHooks::silent(c, sound->length() - startMs);
    return true;
}

void Mixer::complete(const std::shared_ptr<SoundChannel>& c) {
    c->startOffset_ = c->sound_->ready() ? c->sound_->length() : c->startOffset_;
    if (c->playing_)
        release(*c);
    c->playing_ = false;
    Event done(Event::SOUND_COMPLETE);
    c->dispatchEvent(done);
}

void Mixer::release(SoundChannel& c) {
    c.playing_ = false;
    if (c.timer_ && Loop::exists())
        Loop::current().clearTimer(c.timer_);
    c.timer_ = 0;
    if (c.voice_) {
        if (!null_)
            varnok_audio_stop(c.voice_);
        voices().end(c.voice_);
        c.voice_ = 0;
    }
    auto it =
        std::find_if(active_.begin(), active_.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != active_.end()) {
        auto keep = *it; // the channel may be held only here
        active_.erase(it);
    }
}

int Mixer::busyChannels() const {
    return voices().busy();
}

void Mixer::setMasterVolume(double v) {
    master_ = std::clamp(v, 0.0, 1.0);
    open();
    if (!null_)
        varnok_audio_master(muted_ ? 0 : master_);
}

void Mixer::setMuted(bool m) {
    muted_ = m;
    open();
    if (!null_)
        varnok_audio_master(muted_ ? 0 : master_);
}

} // namespace engine
