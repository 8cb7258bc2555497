// A small synthesiser for the game's music and sound effects: instruments rendered note by note
// into a stereo buffer, a reverb, a gentle limiter and a WAV writer.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 44100;

struct Buffer {
    std::vector<float> l, r;
    explicit Buffer(size_t n = 0) : l(n, 0.f), r(n, 0.f) {}
    size_t size() const { return l.size(); }
    void add(size_t i, double v, double pan) { // pan -1 .. 1, equal power
        if (i >= l.size())
            return;
        double a = (pan + 1) * 0.25 * 3.14159265358979;
        l[i] += static_cast<float>(v * std::cos(a) * 1.41421356);
        r[i] += static_cast<float>(v * std::sin(a) * 1.41421356);
    }
    void mixIn(const Buffer& o, double gain);
};

double midiHz(double note);

enum class Inst {
    Piano,
    Pluck,
    Harp,
    Pad,
    Strings,
    Flute,
    Brass,
    Fiddle,
    Bell,
    Marimba,
    Bass,
    SubBass,
    Kick,
    Snare,
    Hat,
    Shaker,
    Taiko,
    FrameDrum,
    Drip
};

struct Note {
    double beat;  // start, in beats
    double len;   // length, in beats
    double pitch; // MIDI note (ignored by drums)
    double vel;   // 0 .. 1
    Inst inst;
    double pan; // -1 .. 1
};

// Renders one note into buf at sample offset start.
void renderNote(Buffer& buf, size_t start, double seconds, double pitch, double vel, Inst inst,
                double pan, uint32_t seed);

// Freeverb-style stereo reverb; returns only the wet signal.
Buffer reverb(const Buffer& in, double room, double damp);

// Scales to the target loudness (see loudnessDb) and keeps every peak below ceiling (dBFS) with a
// soft knee.
void master(Buffer& b, double targetRmsDb, double ceilingDb);
double rmsDb(const Buffer& b);
// Loudness as an ear hears it: RMS after a rough K-weighting (low cut, presence lift).
double loudnessDb(const Buffer& b);
double peakDb(const Buffer& b);

void writeWav(const Buffer& b, const std::string& path);

} // namespace synth
