// Sound effects: a soft button click, three hits of rising weight and a level-up fanfare.
#include "music.h"

#include <cmath>

namespace synth {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The fraction is cut off, so the result is the last sample at or before sec.
size_t at(double sec) {
    return static_cast<size_t>(sec * kRate);
}

struct Noise {
    uint32_t s;
    double next() {
        // Unsigned overflow wraps, and the sequence relies on it. The low eight bits are dropped
        // because they repeat after short periods; the other 24 map 0 to -1 and 0xFFFFFF to just
        // over 1.
        s = s * 1664525u + 1013904223u;
        return ((s >> 8) & 0xFFFFFF) / double(0x7FFFFF) - 1.0;
    }
};

struct Lp {
    double a = 0, z = 0;
    // A higher hz gives a smaller a and so less smoothing. The weights 1 - a and a add up to 1,
    // which passes slow signals at full level.
    explicit Lp(double hz) { a = std::exp(-2 * kPi * hz / kRate); }
    double run(double x) { return z = x * (1 - a) + z * a; }
};

// reverb() returns the wet signal alone at the length of its input, so the echo ends where dry
// ends and a long tail needs a longer buffer.
Buffer withRoom(Buffer dry, double room, double send) {
    Buffer wet = reverb(dry, room, 0.4);
    dry.mixIn(wet, send);
    return dry;
}

// A fading tail so the last samples are silent and the file never ends on a click.
void fadeOut(Buffer& b, double sec) {
    size_t n = std::min(b.size(), at(sec));
    for (size_t i = 0; i < n; ++i) {
        // i counts back from the end, so the very last sample gets gain 0. An empty range skips
        // the loop and with it the division by n.
        double g = static_cast<double>(i) / n;
        b.l[b.size() - 1 - i] *= static_cast<float>(g);
        b.r[b.size() - 1 - i] *= static_cast<float>(g);
    }
}

Buffer click() {
    Buffer b(at(0.09));
    Noise n{3};
    Lp lp(5000);
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // The tick starts near 2000 Hz and settles at 1400 Hz within a few hundredths of a second.
        double tick = std::sin(2 * kPi * (1400 + 600 * std::exp(-t * 200)) * t) * std::exp(-t * 90);
        double body = std::sin(2 * kPi * 520 * t) * std::exp(-t * 60) * 0.5;
        double nz = lp.run(n.next()) * std::exp(-t * 400) * 0.6;
        b.add(i, (tick * 0.5 + body + nz) * std::min(1.0, t * 4000), 0);
    }
    fadeOut(b, 0.01);
    return b;
}

// A thump of pitch-swept sine and filtered noise; heavier hits go lower and last longer.
void thump(Buffer& b, double start, double f0, double f1, double decay, double gain, uint32_t seed,
           double noiseCut, double noiseGain) {
    Noise n{seed};
    Lp lp(noiseCut);
    // Phase in cycles, summed step by step because the frequency changes; sin(f * t) with a moving
    // f would sound a different pitch.
    double ph = 0;
    for (size_t i = at(start); i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate - start;
        double f = f1 + (f0 - f1) * std::exp(-t * 25);
        ph += f / kRate;
        double v = std::sin(2 * kPi * ph) * std::exp(-t * decay);
        v += lp.run(n.next()) * std::exp(-t * decay * 2.5) * noiseGain;
        // tanh keeps the sum of sine and noise within gain however loud the noise is, and the ramp
        // of a third of a millisecond avoids a click at the start.
        b.add(i, std::tanh(v * 1.5) * gain * std::min(1.0, t * 3000), 0);
    }
}

Buffer hit() {
    Buffer b(at(0.32));
    thump(b, 0, 210, 70, 14, 0.9, 11, 2500, 1.2);
    // After 0.03 s the decay has reached exp(-4.8), under 1 %, so stopping there is not heard as a
    // cut.
    Noise n{12};
    for (size_t i = 0; i < at(0.03); ++i) { // the crack of the blow
        double t = static_cast<double>(i) / kRate;
        b.add(i, n.next() * std::exp(-t * 160) * 0.5, 0.1);
    }
    fadeOut(b, 0.05);
    return withRoom(b, 0.6, 0.15);
}

Buffer crit() {
    Buffer b(at(0.65));
    thump(b, 0, 160, 42, 8, 1.0, 21, 1800, 1.6);
    thump(b, 0.045, 240, 90, 16, 0.6, 22, 4000, 1.0);
    // metallic clang: inharmonic partials ringing briefly
    const double partials[] = {523, 1187, 1742, 2598, 3311};
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double v = 0;
        // Higher partials start weaker (1, 1/2, 1/3 ...) and die faster (rates 9, 14, 19 ...), so
        // the clang dulls as it rings.
        for (int k = 0; k < 5; ++k)
            v += std::sin(2 * kPi * partials[k] * t) * std::exp(-t * (9 + k * 5)) / (k + 1);
        b.add(i, v * 0.28 * std::min(1.0, t * 2000), -0.15);
    }
    fadeOut(b, 0.08);
    return withRoom(b, 0.7, 0.25);
}

Buffer spell() {
    Buffer b(at(1.5));
    thump(b, 0, 180, 60, 10, 0.8, 31, 2000, 1.0);
    // shimmering bell chord, E major high, entering one after another
    const double notes[] = {88, 95, 92, 100};
    for (int k = 0; k < 4; ++k)
        renderNote(b, at(0.02 + k * 0.05), 0.6, notes[k], 0.45, Inst::Bell, -0.4 + k * 0.27,
                   40 + k);
    // a rising sparkle: noise through a sweeping resonant band
    Noise n{33};
    double bp1 = 0, bp2 = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double fc = 1500 + 7000 * std::min(1.0, t / 0.8);
        double f = 2 * std::sin(kPi * fc / kRate), q = 0.08;
        double x = n.next();
        // A state-variable filter: bp1 is the band output and bp2 the low one. hp needs both old
        // values, while bp2 takes the new bp1, so the order of these three lines matters. The
        // small q makes the band narrow and ringing.
        double hp = x - bp2 - q * bp1;
        bp1 += f * hp;
        bp2 += f * bp1;
        double env = std::min(1.0, t * 8) * std::exp(-t * 2.6);
        double trem = 0.6 + 0.4 * std::sin(2 * kPi * 14 * t);
        b.add(i, bp1 * env * trem * 0.35, std::sin(t * 9) * 0.6);
    }
    fadeOut(b, 0.3);
    return withRoom(b, 0.85, 0.5);
}

Buffer levelUp() {
    Buffer b(at(1.8));
    // a rising arpeggio of brass and bells, then the full chord held
    const double arp[] = {72, 76, 79, 84};
    // Notes last 0.14 s but start 0.11 s apart, so they overlap. The bell doubles the brass an
    // octave up, panned to the opposite side.
    for (int k = 0; k < 4; ++k) {
        renderNote(b, at(k * 0.11), 0.14, arp[k], 0.55, Inst::Brass, -0.2 + k * 0.13, 50 + k);
        renderNote(b, at(k * 0.11), 0.2, arp[k] + 12, 0.25, Inst::Bell, 0.2 - k * 0.13, 60 + k);
    }
    const double chord[] = {72, 76, 79, 84, 60};
    for (int k = 0; k < 5; ++k)
        renderNote(b, at(0.46), 0.75, chord[k], k == 4 ? 0.45 : 0.4,
                   k == 4 ? Inst::Strings : Inst::Brass, -0.5 + k * 0.25, 70 + k);
    renderNote(b, at(0.46), 0.5, 96, 0.3, Inst::Bell, 0.4, 80);
    // Pitch 0 is fine here, since renderNote() gives the Taiko a fixed sweep and ignores the
    // pitch.
    renderNote(b, at(0.46), 0.4, 0, 0.6, Inst::Taiko, 0, 81);
    fadeOut(b, 0.35);
    return withRoom(b, 0.8, 0.35);
}

} // namespace

// The name becomes the WAV's file name, and main() also compares it with "button1" to master the
// click more quietly than the rest.
std::vector<Piece> effects() {
    return {
        {"button1", click}, {"hit", hit}, {"hit2", crit}, {"hit3", spell}, {"levelUp", levelUp}};
}

} // namespace synth
