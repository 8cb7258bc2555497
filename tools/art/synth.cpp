/*
 * Turns notes into stereo samples and finishes the result. renderNote() adds one note to a Buffer,
 * so voices sound together by being rendered into the same one; plucked strings go through
 * karplus(), the rest through a switch that runs for each sample with oscillators and filters
 * local to the call. The other functions work on whole buffers: reverb() and mixIn() add space,
 * master() sets the level with the help of loudnessDb(), and writeWav() saves. Mastering belongs
 * before saving, because writeWav() clips whatever lies beyond full scale. Noise comes from seeded
 * generators, so equal arguments give equal samples.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace synth {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Lcg {
    uint32_t s;
    double noise() { // [-1, 1]
        s = s * 1664525u + 1013904223u;
        return ((s >> 8) & 0xFFFFFF) / double(0x7FFFFF) - 1.0;
    }
};

struct OnePole { // low-pass
    double a = 0, z = 0;
    // Changes only the coefficient and keeps z, so the cutoff can move from sample to sample
    // without a jump. Before the first call a is 0 and run() passes its input unchanged.
    void cutoff(double hz) { a = std::exp(-2 * kPi * hz / kRate); }
    double run(double x) { return z = x * (1 - a) + z * a; }
};

// Correction that rounds off the saw's jump to reduce aliasing. t is the phase from 0 to 1 and dt
// the phase step; only the last step before the wrap and the first after it are touched. The value
// climbs to 1 just before the wrap and starts at -1 after it, so the saw, 1 and -1 there, passes
// through 0 on both sides.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

struct Saw {
    double ph = 0;
    double run(double hz) {
        double dt = hz / kRate;
        double v = 2 * ph - 1 - polyBlep(ph, dt);
        ph += dt;
        // One subtraction is enough as long as hz stays below kRate.
        if (ph >= 1)
            ph -= 1;
        return v;
    }
};

// Attack-decay-sustain with a release after the note's end.
double adsr(double t, double len, double a, double d, double s, double r) {
    double v;
    if (t < a)
        v = t / a;
    else if (t < a + d)
        v = 1 - (1 - s) * (t - a) / d;
    else
        v = s;
    // The release multiplies whatever the stages above give and starts at factor 1, so there is no
    // jump at len even if the note ends during attack or decay. r must not be 0.
    if (t > len)
        v *= std::exp(-(t - len) / r * 4.6); // ~-40 dB after r
    return v;
}

// Seconds to render beyond the note's length. Each value has to cover the release that
// renderNote() uses, such as 1.6 for the Pad's 1.5, or the note would break off audibly.
double tailOf(Inst inst) {
    switch (inst) {
    case Inst::Piano:
        return 1.2;
    case Inst::Pluck:
        return 1.0;
    case Inst::Harp:
        return 2.0;
    case Inst::Pad:
        return 1.6;
    case Inst::Strings:
        return 0.8;
    case Inst::Flute:
        return 0.25;
    case Inst::Brass:
        return 0.3;
    case Inst::Fiddle:
        return 0.3;
    case Inst::Bell:
        return 3.0;
    case Inst::Marimba:
        return 1.0;
    case Inst::Bass:
        return 0.25;
    case Inst::SubBass:
        return 0.6;
    default:
        return 1.2;
    }
}

void karplus(Buffer& buf, size_t start, double sec, double hz, double vel, double pan, Lcg& rng,
             double bright, double decay) {
    // The delay line holds one period of the string. At least two cells are needed, because each
    // step averages a cell with its neighbour.
    int n = std::max(2, static_cast<int>(kRate / hz));
    std::vector<double> line(n);
    OnePole lp;
    // bright sets how dull the initial noise is: 0.35 gives 2900 Hz, 0.6 gives 4400 Hz.
    lp.cutoff(800 + bright * 6000);
    for (int i = 0; i < n; ++i)
        line[i] = lp.run(rng.noise());
    double mean = 0;
    for (double v : line)
        mean += v / n;
    // A constant offset would survive the averaging below and fade more slowly than any tone, so
    // it is taken out first.
    for (double& v : line)
        v -= mean;
    size_t total = static_cast<size_t>((sec + decay) * kRate);
    int idx = 0;
    // A value goes round the loop about hz times a second, so this gain brings it to 0.001, or -60
    // dB, after decay * 2.5 seconds: 3 s for the Pluck's 1.2.
    double fb = std::pow(0.001, 1.0 / (decay * 2.5 * hz)); // loop gain for the decay time
    double prev = 0;
    for (size_t i = 0; i < total; ++i) {
        double t = static_cast<double>(i) / kRate;
        int j = (idx + 1) % n;
        // Averaging two neighbours is a gentle low-pass on each round, so high overtones die
        // first, as on a real string.
        double y = (line[idx] + line[j]) * 0.5 * fb;
        // After the note's end the output fades quickly and the line itself loses an extra half
        // per cent each round.
        double damp = t > sec ? std::exp(-(t - sec) * 8) : 1.0;
        line[idx] = y * (t > sec ? 0.995 : 1.0);
        idx = j;
        double out = y * 0.6 + prev * 0.4;
        prev = y;
        double att = std::min(1.0, t * 800);
        buf.add(start + i, out * vel * damp * att * 0.9, pan);
    }
}

} // namespace

// Adds only the common length: this buffer never grows, and what o has beyond it is dropped.
void Buffer::mixIn(const Buffer& o, double gain) {
    size_t n = std::min(size(), o.size());
    for (size_t i = 0; i < n; ++i) {
        l[i] += static_cast<float>(o.l[i] * gain);
        r[i] += static_cast<float>(o.r[i] * gain);
    }
}

// Note 69 is 440 Hz and 12 steps double it, so 81 gives 880 Hz; fractions of a note work too.
double midiHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

void renderNote(Buffer& buf, size_t start, double sec, double pitch, double vel, Inst inst,
                double pan, uint32_t seed) {
    // Callers number their notes 40, 41, 42 and so on. Multiplying by a large odd number spreads
    // such neighbours far apart and, with 32-bit wrapping, keeps different seeds different.
    Lcg rng{seed * 2654435761u + 12345u};
    const double hz = midiHz(pitch);
    const double len = sec;
    size_t total = static_cast<size_t>((sec + tailOf(inst)) * kRate);
    switch (inst) {
    case Inst::Pluck:
        karplus(buf, start, sec, hz, vel, pan, rng, 0.35, 1.2);
        return;
    case Inst::Harp:
        karplus(buf, start, sec, hz, vel, pan, rng, 0.6, 2.2);
        return;
    default:
        break;
    }
    Saw s1, s2, s3;
    OnePole f1, f2, n1;
    double ph[4] = {0, 0, 0, 0};
    // Each k has its own running phase, which lets vibrato bend the pitch smoothly. Call it once
    // per sample for each k, since every call moves the phase on.
    auto sine = [&](int k, double f) {
        ph[k] += f / kRate;
        if (ph[k] > 1)
            ph[k] -= 1;
        return std::sin(2 * kPi * ph[k]);
    };
    for (size_t i = 0; i < total; ++i) {
        double t = static_cast<double>(i) / kRate;
        double v = 0;
        switch (inst) {
        case Inst::Piano: {
            // With a sustain of 0 the level falls in a line to silence in about 3 s, even while
            // the note is held.
            double env = adsr(t, len, 0.004, 3.0, 0.0, 0.25);
            for (int k = 1; k <= 7; ++k) {
                // Partials are stretched a little, as on stiff strings: the seventh lies about 1 %
                // above 7 * hz.
                double fk = hz * k * std::sqrt(1 + 0.0004 * k * k);
                // fk rises with k, so all later partials would be too high as well.
                if (fk > 16000)
                    break;
                // Higher partials start weaker and fade faster, and the last factor makes high
                // notes die sooner than low ones.
                double ak = std::pow(k, -1.4) * std::exp(-t * (0.6 + k * 0.55) * (hz / 440 + 0.5));
                v += ak * std::sin(2 * kPi * fk * t + k);
            }
            v *= env * 0.6;
            if (t < 0.01)
                v += rng.noise() * 0.05 * (1 - t / 0.01);
            break;
        }
        case Inst::Pad:
        case Inst::Strings: {
            bool pad = inst == Inst::Pad;
            double vib = pad ? 0 : 0.004 * std::sin(2 * kPi * 5.3 * t) * std::min(1.0, t * 2);
            double f = hz * (1 + vib);
            // Two saws 0.35 % above and below the pitch beat slowly against each other, about 3
            // times a second at 440 Hz, which sounds like several players. The third adds an
            // octave for the Pad or the plain pitch for Strings.
            v = s1.run(f * 1.0035) + s2.run(f * 0.9965) +
                s3.run(f * (pad ? 2.0 : 1.0)) * (pad ? 0.3 : 0.6);
            f1.cutoff(pad ? 900 + 400 * std::sin(t * 0.7) : 2600);
            f2.cutoff(pad ? 1400 : 3400);
            v = f2.run(f1.run(v)) * 0.28;
            v *= adsr(t, len, pad ? 0.7 : 0.22, 0.3, 0.85, pad ? 1.5 : 0.6);
            break;
        }
        case Inst::Flute: {
            // Vibrato sets in after 0.15 s and takes another third of a second to reach full
            // depth.
            double vib =
                0.006 * std::sin(2 * kPi * 5.0 * t) * std::min(1.0, std::max(0.0, t - 0.15) * 3);
            double f = hz * (1 + vib);
            v = sine(0, f) + 0.18 * sine(1, 2 * f) + 0.06 * sine(2, 3 * f);
            n1.cutoff(3000);
            v += n1.run(rng.noise()) * 0.12;
            v *= adsr(t, len, 0.07, 0.1, 0.8, 0.2) * 0.55;
            break;
        }
        case Inst::Brass:
        case Inst::Fiddle: {
            bool brass = inst == Inst::Brass;
            double vib = (brass ? 0.003 : 0.007) * std::sin(2 * kPi * (brass ? 5 : 6) * t) *
                         std::min(1.0, std::max(0.0, t - 0.12) * 4);
            double f = hz * (1 + vib);
            v = s1.run(f) + (brass ? 0.5 * s2.run(f * 1.002) : 0.3 * s2.run(f * 2.001));
            // The brass opens with the attack: the cutoff climbs from 500 Hz to about 2930 Hz in
            // 80 ms, then sinks towards 2320 Hz.
            double cut = brass
                             ? 500 + 2600 * std::min(1.0, t / 0.08) * (0.7 + 0.3 * std::exp(-t * 3))
                             : 3200;
            f1.cutoff(cut);
            f2.cutoff(brass ? cut * 1.3 : 4200);
            v = f2.run(f1.run(v)) * 0.32;
            v *= adsr(t, len, brass ? 0.05 : 0.06, 0.2, 0.8, brass ? 0.25 : 0.25);
            break;
        }
        case Inst::Bell: {
            // Frequency modulation: the depth falls from 3.5 to 0.5, so the strike is bright and
            // clangy and the ringing almost pure.
            double idx = 0.5 + 3.0 * std::exp(-t * 4);
            double m = std::sin(2 * kPi * hz * 3.5 * t) * idx;
            v = std::sin(2 * kPi * hz * t + m) * std::exp(-t * 1.4);
            v += 0.35 * std::sin(2 * kPi * hz * 2.76 * t) * std::exp(-t * 2.8);
            v *= std::min(1.0, t * 500) * 0.42;
            // A bell rings on past its note and is damped only 2 s later; the last second of its 3
            // s tail is left for that fade.
            if (t > len + 2.0)
                v *= std::exp(-(t - len - 2.0) * 4);
            break;
        }
        case Inst::Marimba: {
            v = std::sin(2 * kPi * hz * t) * std::exp(-t * 3.2) +
                0.25 * std::sin(2 * kPi * hz * 3.93 * t) * std::exp(-t * 12) +
                0.08 * std::sin(2 * kPi * hz * 9.2 * t) * std::exp(-t * 30);
            v *= std::min(1.0, t * 700) * 0.6;
            break;
        }
        case Inst::Bass: {
            double x = sine(0, hz) + 0.35 * sine(1, hz * 2) + 0.12 * sine(2, hz * 3);
            // Saturation comes before the envelope, so the tone keeps its colour while the level
            // changes.
            v = std::tanh(x * 1.4) * 0.6 * adsr(t, len, 0.006, 0.35, 0.7, 0.12);
            break;
        }
        case Inst::SubBass: {
            v = (sine(0, hz) + 0.2 * sine(1, hz * 2)) * 0.7 * adsr(t, len, 0.08, 0.5, 0.8, 0.5);
            break;
        }
        case Inst::Kick: {
            // The beat drops from 135 Hz to 45 Hz whatever the pitch argument says.
            double f = 45 + 90 * std::exp(-t * 28);
            ph[0] += f / kRate;
            v = std::sin(2 * kPi * ph[0]) * std::exp(-t * 7) * 0.95;
            if (t < 0.004)
                v += rng.noise() * 0.2;
            if (t > 0.6)
                v = 0;
            break;
        }
        case Inst::Snare: {
            double nz = rng.noise();
            // Noise minus its low-passed copy leaves the high part; Hat and Shaker use the same
            // trick.
            double hp = nz - n1.run(nz);
            n1.cutoff(1500);
            v = hp * std::exp(-t * 17) * 0.55 +
                std::sin(2 * kPi * 190 * t) * std::exp(-t * 28) * 0.4;
            if (t > 0.5)
                v = 0;
            break;
        }
        case Inst::Hat: {
            n1.cutoff(6000);
            double nz = rng.noise();
            v = (nz - n1.run(nz)) * std::exp(-t * 55) * 0.35;
            if (t > 0.2)
                v = 0;
            break;
        }
        case Inst::Shaker: {
            n1.cutoff(4000);
            double nz = rng.noise();
            double env = t < 0.015 ? t / 0.015 : std::exp(-(t - 0.015) * 35);
            v = (nz - n1.run(nz)) * env * 0.25;
            if (t > 0.25)
                v = 0;
            break;
        }
        case Inst::Taiko:
        case Inst::FrameDrum: {
            bool taiko = inst == Inst::Taiko;
            // The Taiko falls from 85 to 55 Hz, the FrameDrum from 170 to 110 Hz; neither uses hz.
            double f = taiko ? 55 + 30 * std::exp(-t * 12) : 110 + 60 * std::exp(-t * 20);
            ph[0] += f / kRate;
            n1.cutoff(taiko ? 300 : 900);
            v = std::sin(2 * kPi * ph[0]) * std::exp(-t * (taiko ? 4.5 : 9)) * 0.9 +
                n1.run(rng.noise()) * std::exp(-t * 20) * (taiko ? 0.8 : 0.5);
            if (t > 1.2)
                v = 0;
            break;
        }
        case Inst::Drip: {
            // Starts at 2.2 times the pitch and falls to it within about a tenth of a second.
            double f = hz * (1 + 1.2 * std::exp(-t * 40));
            ph[0] += f / kRate;
            v = std::sin(2 * kPi * ph[0]) * std::exp(-t * 22) * 0.5 * std::min(1.0, t * 2000);
            if (t > 0.5)
                v = 0;
            break;
        }
        default:
            break;
        }
        // start + i is not checked against the buffer's length here. Long tails do run past it,
        // such as the bells at the end of the level-up fanfare, so Buffer::add has to cope with
        // that.
        buf.add(start + i, v * vel, pan);
    }
}

Buffer reverb(const Buffer& in, double room, double damp) {
    // Delays in samples for eight parallel combs, which make the echoes, and four all-passes in
    // series, which blur them. The lengths are unequal so that echoes seldom coincide.
    const int combT[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int apT[4] = {556, 441, 341, 225};
    Buffer out(in.size());
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<float>& x = ch ? in.r : in.l;
        std::vector<float>& y = ch ? out.r : out.l;
        // The right channel's delays are 23 samples longer, so the two sides differ and the room
        // sounds wide.
        int spread = ch ? 23 : 0;
        std::vector<std::vector<double>> comb(8), ap(4);
        std::vector<int> ci(8, 0), ai(4, 0);
        std::vector<double> store(8, 0);
        for (int k = 0; k < 8; ++k)
            comb[k].assign(combT[k] + spread, 0);
        for (int k = 0; k < 4; ++k)
            ap[k].assign(apT[k] + spread, 0);
        for (size_t i = 0; i < x.size(); ++i) {
            // The input is scaled down because the combs build up: with room 0.85 each raises a
            // steady signal by 1 / 0.15, eight make about 53, and times 0.015 that is 0.8.
            double inp = x[i] * 0.015, acc = 0;
            for (int k = 0; k < 8; ++k) {
                double o = comb[k][ci[k]];
                // A low-pass inside the feedback makes high tones fade sooner; a larger damp dulls
                // the room more.
                store[k] = o * (1 - damp) + store[k] * damp;
                // room must stay below 1, or the echoes would never die away.
                comb[k][ci[k]] = inp + store[k] * room;
                if (++ci[k] >= static_cast<int>(comb[k].size()))
                    ci[k] = 0;
                acc += o;
            }
            for (int k = 0; k < 4; ++k) {
                double b = ap[k][ai[k]];
                ap[k][ai[k]] = acc + b * 0.5;
                // acc is replaced only after its old value has gone into the delay line above.
                acc = b - acc;
                if (++ai[k] >= static_cast<int>(ap[k].size()))
                    ai[k] = 0;
            }
            y[i] = static_cast<float>(acc);
        }
    }
    return out;
}

double rmsDb(const Buffer& b) {
    double sum = 0;
    for (size_t i = 0; i < b.size(); ++i)
        sum += b.l[i] * b.l[i] + b.r[i] * b.r[i];
    double rms = std::sqrt(sum / (2.0 * std::max<size_t>(1, b.size())));
    // The floor turns silence into -180 dB instead of minus infinity.
    return 20 * std::log10(std::max(rms, 1e-9));
}

double loudnessDb(const Buffer& b) {
    double sum = 0;
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<float>& x = ch ? b.r : b.l;
        // New filters for each channel, so nothing of the left one leaks into the right.
        OnePole lo1, lo2, hi;
        lo1.cutoff(120);
        lo2.cutoff(120);
        hi.cutoff(1500);
        for (float v : x) {
            double a = v - lo1.run(v); // two first-order low cuts
            double c = a - lo2.run(a);
            double pres = c - hi.run(c); // lift the presence band the ear favours
            // Tones well above 1500 Hz count up to 1.6 times, about 4 dB more, while deep bass
            // counts for little.
            double k = c + 0.6 * pres;
            sum += k * k;
        }
    }
    double rms = std::sqrt(sum / (2.0 * std::max<size_t>(1, b.size())));
    return 20 * std::log10(std::max(rms, 1e-9));
}

double peakDb(const Buffer& b) {
    double p = 0;
    for (size_t i = 0; i < b.size(); ++i)
        p = std::max({p, std::fabs(double(b.l[i])), std::fabs(double(b.r[i]))});
    return 20 * std::log10(std::max(p, 1e-9));
}

void master(Buffer& b, double targetRmsDb, double ceilingDb) {
    // Peaks are bent only in the top 6 dB: a ceiling of -3 dB gives c = 0.708 and th = 0.355.
    const double c = std::pow(10, ceilingDb / 20), th = c * std::pow(10, -6.0 / 20);
    for (int pass = 0; pass < 3; ++pass) { // limiting lowers the level a little: settle it
        // A silent buffer yields an enormous gain but stays silent, since its samples are 0.
        double g = std::pow(10, (targetRmsDb - loudnessDb(b)) / 20);
        for (size_t i = 0; i < b.size(); ++i)
            for (float* s : {&b.l[i], &b.r[i]}) {
                // Up to th the sample is just scaled. Above it tanh leads smoothly towards c
                // without passing it: with a ceiling of -3 dB, 1.0 becomes 0.69. The sign is put
                // back afterwards.
                double x = *s * g, a = std::fabs(x);
                if (a > th)
                    a = th + (c - th) * std::tanh((a - th) / (c - th));
                *s = static_cast<float>(x < 0 ? -a : a);
            }
    }
}

namespace {
struct FileDel {
    // unique_ptr does not call this for a null pointer, so a failed fopen is not closed.
    void operator()(FILE* f) const { std::fclose(f); }
};
void put32(FILE* f, uint32_t v) {
    // Bytes go out in the machine's own order, which matches WAV on little-endian machines only.
    std::fwrite(&v, 4, 1, f);
}
void put16(FILE* f, uint16_t v) {
    std::fwrite(&v, 2, 1, f);
}
} // namespace

void writeWav(const Buffer& b, const std::string& path) {
    std::unique_ptr<FILE, FileDel> f(std::fopen(path.c_str(), "wb"));
    if (!f)
        throw std::runtime_error("cannot write " + path);
    // Two channels of 16 bits make 4 bytes per frame. The total has to fit the 32-bit size fields
    // of a WAV file.
    uint32_t n = static_cast<uint32_t>(b.size()), bytes = n * 4;
    std::fwrite("RIFF", 1, 4, f.get());
    // 36 is what follows this field before the samples: 4 for WAVE, 8 + 16 for the format chunk
    // and 8 for the data header.
    put32(f.get(), 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f.get());
    put32(f.get(), 16);
    // The format fields in fixed order: 1 for PCM, two channels, sample rate, bytes per second,
    // bytes per frame, bits per sample.
    put16(f.get(), 1);
    put16(f.get(), 2);
    put32(f.get(), kRate);
    put32(f.get(), kRate * 4);
    put16(f.get(), 4);
    put16(f.get(), 16);
    std::fwrite("data", 1, 4, f.get());
    put32(f.get(), bytes);
    std::vector<int16_t> pcm(static_cast<size_t>(n) * 2);
    for (uint32_t i = 0; i < n; ++i) {
        auto q = [](float v) {
            // Clamping comes first, because a value beyond 16 bits would wrap to the opposite sign
            // and crackle.
            return static_cast<int16_t>(std::lround(std::clamp(v, -1.f, 1.f) * 32767.f));
        };
        pcm[i * 2] = q(b.l[i]);
        pcm[i * 2 + 1] = q(b.r[i]);
    }
    std::fwrite(pcm.data(), 2, pcm.size(), f.get());
}

} // namespace synth
