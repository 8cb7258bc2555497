// The five pieces of music and the five sound effects. Each piece has its own key, tempo, metre
// and band; melodies come from seeded motifs that repeat and vary over the chord progression.
#include "music.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace synth {

namespace {

struct Rng {
    uint64_t s;
    double uni() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return ((s * 2685821657736338717ull) >> 11) * (1.0 / 9007199254740992.0);
    }
    int pick(int n) { return std::min(n - 1, static_cast<int>(uni() * n)); }
};

const std::vector<int> kMajor = {0, 2, 4, 5, 7, 9, 11};
const std::vector<int> kMinor = {0, 2, 3, 5, 7, 8, 10};
const std::vector<int> kDorian = {0, 2, 3, 5, 7, 9, 10};

struct Key {
    int root; // MIDI note of the tonic
    std::vector<int> scale;
    double pitch(int degree) const { // degree 0 = tonic, may be negative or above 6
        int oct = static_cast<int>(std::floor(degree / 7.0));
        int d = degree - oct * 7;
        return root + scale[d] + 12 * oct;
    }
};

struct Song {
    double bpm;
    int beatsPerBar;
    int bars;
    Key key;
    std::vector<int> chords; // one chord root degree per bar
    std::vector<Note> notes;
    double spb() const { return 60.0 / bpm; }
};

Song makeSong(double bpm, int beats, int bars, int root, const std::vector<int>& scale,
              const std::vector<int>& chords) {
    Song s;
    s.bpm = bpm;
    s.beatsPerBar = beats;
    s.bars = bars;
    s.key.root = root;
    s.key.scale = scale;
    s.chords = chords;
    return s;
}

void add(Song& s, double beat, double len, double pitch, double vel, Inst inst, double pan) {
    s.notes.push_back({beat, len, pitch, vel, inst, pan});
}

bool isChordTone(int degree, int chord) {
    int d = ((degree - chord) % 7 + 7) % 7;
    return d == 0 || d == 2 || d == 4;
}

int nearestChordTone(int degree, int chord) {
    for (int off = 0; off < 4; ++off) {
        if (isChordTone(degree - off, chord))
            return degree - off;
        if (isChordTone(degree + off, chord))
            return degree + off;
    }
    return degree;
}

// Rhythms of one bar, in beats; the last ones of each list suit the end of a phrase.
std::vector<std::vector<double>> rhythms(int beats) {
    if (beats == 3)
        return {{1, 1, 1}, {1.5, 0.5, 1}, {1, 0.5, 0.5, 1}, {0.5, 0.5, 1, 1}, {2, 1}};
    return {{1, 1, 1, 1},     {1.5, 0.5, 1, 1},           {0.5, 0.5, 1, 2},
            {1, 0.5, 0.5, 2}, {0.5, 0.5, 0.5, 0.5, 1, 1}, {1.5, 0.5, 2},
            {2, 1, 1}};
}
std::vector<std::vector<double>> endings(int beats) {
    if (beats == 3)
        return {{2, 1}, {3}, {1, 2}};
    return {{2, 2}, {3, 1}, {4}, {1, 3}};
}

struct Motif {
    std::vector<double> lens; // two bars of note lengths
    std::vector<int> steps;   // scale steps between notes
    std::vector<bool> rest;
};

Motif makeMotif(Rng& r, int beats, bool busy) {
    Motif m;
    auto rs = rhythms(beats);
    auto es = endings(beats);
    auto a = rs[busy ? r.pick(static_cast<int>(rs.size())) : r.pick(3)];
    auto b = es[r.pick(static_cast<int>(es.size()))];
    m.lens = a;
    m.lens.insert(m.lens.end(), b.begin(), b.end());
    const int stepSet[] = {1, 1, -1, -1, 2, -2, 0, 3, -1, 1, -3, 2};
    for (size_t i = 0; i < m.lens.size(); ++i) {
        m.steps.push_back(i == 0 ? 0 : stepSet[r.pick(12)]);
        m.rest.push_back(i > 0 && i + 1 < m.lens.size() && r.uni() < 0.06);
    }
    return m;
}

// Lays a melody over the song's chords: one two-bar motif per letter of the form, repeated
// letters reuse rhythm and contour, so the tune has themes a listener can follow.
struct Harmony {
    Inst inst;
    double vel = 0;  // 0: no second voice
    int fromBar = 0; // the second voice joins here
    int below = 2;   // scale steps under the tune (2: a third)
    double pan = 0;
};

void melody(Song& s, Rng& r, const std::string& form, int center, Inst inst, double vel, double pan,
            Harmony harmony = {Inst::Strings, 0, 0, 2, 0}) {
    std::map<char, Motif> motifs;
    int prev = center, lastDeg = center;
    for (size_t p = 0; p < form.size(); ++p) {
        char letter = form[p];
        if (!motifs.count(letter))
            motifs[letter] = makeMotif(r, s.beatsPerBar, letter != 'C');
        const Motif& m = motifs[letter];
        double beat = p * 2.0 * s.beatsPerBar;
        int deg = prev;
        for (size_t i = 0; i < m.lens.size(); ++i) {
            int bar = static_cast<int>(beat / s.beatsPerBar) % s.bars;
            int chord = s.chords[bar];
            deg += m.steps[i];
            if (deg > center + 5)
                deg -= 3; // stay in a singable range
            if (deg < center - 5)
                deg += 3;
            double inBar = std::fmod(beat, s.beatsPerBar);
            bool strong = inBar < 1e-6 || (s.beatsPerBar == 4 && std::fabs(inBar - 2) < 1e-6);
            if (strong || m.lens[i] >= 2)
                deg = nearestChordTone(deg, chord);
            bool last = p + 1 == form.size() && i + 1 == m.lens.size();
            if (last)
                deg = nearestChordTone(center, 0); // home on the tonic
            if (i > 0 || p > 0) {
                // no wide leaps and no tritones: a tune a person could sing
                while (deg - lastDeg > 4)
                    deg -= 7;
                while (lastDeg - deg > 4)
                    deg += 7;
                int semis = static_cast<int>(std::fabs(s.key.pitch(deg) - s.key.pitch(lastDeg)));
                if (semis == 6)
                    deg += deg > lastDeg ? -1 : 1;
            }
            lastDeg = deg;
            if (!m.rest[i]) {
                double accent = strong ? 1.0 : 0.82;
                add(s, beat, m.lens[i] * 0.95, s.key.pitch(deg), vel * accent, inst, pan);
                if (harmony.vel > 0 && beat >= harmony.fromBar * s.beatsPerBar) {
                    // the second voice sits a third (or sixth) under the tune, and on a chord
                    // tone when the tune is on one, so the two never rub on a strong beat
                    int h = deg - harmony.below;
                    if (isChordTone(deg, chord))
                        for (int k = harmony.below; k < harmony.below + 3; ++k)
                            if (isChordTone(deg - k, chord)) {
                                h = deg - k;
                                break;
                            }
                    add(s, beat, m.lens[i] * 0.95, s.key.pitch(h), harmony.vel * accent,
                        harmony.inst, harmony.pan);
                }
            }
            beat += m.lens[i];
        }
        prev = deg;
    }
}

std::vector<int> triad(const Key& k, int chord, int base) {
    return {static_cast<int>(k.pitch(chord)) + base, static_cast<int>(k.pitch(chord + 2)) + base,
            static_cast<int>(k.pitch(chord + 4)) + base};
}

// ---- the pieces -----------------------------------------------------------------------

// Title theme: D minor, 92 bpm, heroic: brass over strings, harp, taiko.
Song loginTheme() {
    Song s = makeSong(92, 4, 16, 62, kMinor, {0, 5, 2, 6, 0, 5, 3, 4, 5, 6, 2, 5, 3, 6, 4, 4});
    Rng r{20240601};
    melody(s, r, "AABCAABD", 7, Inst::Brass, 0.85, 0.1, {Inst::Strings, 0.45, 8, 2, -0.3});
    for (int b = 0; b < s.bars; ++b) {
        double t = b * 4.0;
        auto tr = triad(s.key, s.chords[b], -12);
        for (int i = 0; i < 3; ++i)
            add(s, t, 3.9, tr[i], 0.3, Inst::Strings, -0.4 + i * 0.4);
        add(s, t, 3.8, s.key.pitch(s.chords[b]) - 24, 0.35, Inst::SubBass, 0);
        const int arp[8] = {0, 1, 2, 1, 0, 1, 2, 1};
        for (int i = 0; i < 8; ++i)
            add(s, t + i * 0.5, 0.5, tr[arp[i]] + (i >= 4 ? 12 : 0) + 12, 0.42, Inst::Harp, 0.35);
        add(s, t, 1, 0, 0.55, Inst::Taiko, 0);
        add(s, t + 1.5, 1, 0, 0.3, Inst::Taiko, 0.1);
        add(s, t + 2, 1, 0, 0.48, Inst::Taiko, -0.1);
        if (b % 4 == 3) { // a roll that leads into the next phrase
            for (int i = 0; i < 6; ++i)
                add(s, t + 2.5 + i * 0.25, 0.25, 0, 0.25 + i * 0.06, Inst::FrameDrum,
                    i % 2 ? 0.2 : -0.2);
        } else if (b % 2 == 1) {
            add(s, t + 3, 1, 0, 0.4, Inst::FrameDrum, 0.2);
            add(s, t + 3.5, 1, 0, 0.5, Inst::FrameDrum, -0.2);
        }
    }
    return s;
}

// Quiet: F major waltz, 66 bpm, a lone piano over a soft pad.
Song quiet() {
    Song s = makeSong(66, 3, 16, 65, kMajor, {0, 5, 3, 4, 0, 2, 3, 0, 5, 3, 0, 4, 3, 4, 0, 0});
    Rng r{777};
    melody(s, r, "AABAACBA", 7, Inst::Piano, 0.75, 0.1, {Inst::Piano, 0.4, 8, 2, 0.2});
    for (int b = 0; b < s.bars; ++b) {
        double t = b * 3.0;
        auto tr = triad(s.key, s.chords[b], -12);
        add(s, t, 2.9, s.key.pitch(s.chords[b]) - 24, 0.45, Inst::Piano, -0.2);
        for (int beat = 1; beat < 3; ++beat)
            for (int i = 0; i < 3; ++i)
                add(s, t + beat, 0.9, tr[i], 0.22, Inst::Piano, -0.1);
        for (int i = 0; i < 3; ++i)
            add(s, t, 3.0, tr[i] + 12, 0.22, Inst::Pad, -0.5 + i * 0.5);
    }
    return s;
}

// Forest: E dorian, 104 bpm, flute over plucked strings and marimba, shaker and hand drum.
Song forest() {
    Song s = makeSong(104, 4, 20, 64, kDorian,
                      {0, 3, 0, 6, 0, 3, 5, 6, 2, 3, 0, 4, 5, 3, 6, 6, 0, 3, 6, 0});
    Rng r{4711};
    melody(s, r, "AABAACDAAB", 7, Inst::Flute, 0.5, 0.15, {Inst::Marimba, 0.3, 10, 5, -0.3});
    for (int b = 0; b < s.bars; ++b) {
        double t = b * 4.0;
        auto tr = triad(s.key, s.chords[b], -12);
        const int arp[8] = {0, 1, 2, 3, 2, 1, 2, 1};
        for (int i = 0; i < 8; ++i) {
            int p = arp[i] == 3 ? tr[0] + 12 : tr[arp[i]];
            add(s, t + i * 0.5, 0.5, p, 0.45, Inst::Pluck, -0.35);
        }
        if (b % 2 == 1) // marimba answers in the second bar of each pair
            for (int i = 0; i < 4; ++i)
                add(s, t + 2 + i * 0.5, 0.5, tr[(i * 2) % 3] + 24, 0.25, Inst::Marimba, 0.4);
        add(s, t, 1.8, s.key.pitch(s.chords[b]) - 24, 0.45, Inst::Bass, 0);
        add(s, t + 2.5, 1.4, s.key.pitch(s.chords[b] + 4) - 24, 0.35, Inst::Bass, 0);
        for (int i = 0; i < 8; ++i)
            add(s, t + i * 0.5, 0.25, 0, i % 2 ? 0.8 : 0.5, Inst::Shaker, 0.3);
        add(s, t, 1, 0, 0.55, Inst::FrameDrum, -0.1);
        add(s, t + 1.5, 1, 0, 0.35, Inst::FrameDrum, -0.1);
        add(s, t + 2.5, 1, 0, 0.45, Inst::FrameDrum, -0.1);
        for (int i = 0; i < 3; ++i)
            add(s, t, 4, tr[i] + 12, 0.12, Inst::Pad, 0.5 - i * 0.5);
    }
    return s;
}

// Plain: A major, 120 bpm, a fiddle tune over strummed strings, bass and a light folk beat.
Song plain() {
    Song s = makeSong(120, 4, 24, 69, kMajor,
                      {0, 4, 5, 3, 0, 3, 4, 0, 0, 4, 5, 3, 3, 4, 0, 0, 5, 3, 0, 4, 5, 3, 4, 0});
    Rng r{90210};
    melody(s, r, "AABCAABCDDBC", 4, Inst::Fiddle, 0.8, 0.2, {Inst::Fiddle, 0.45, 16, 2, -0.25});
    for (int b = 0; b < s.bars; ++b) {
        double t = b * 4.0;
        auto tr = triad(s.key, s.chords[b], -12);
        const double strums[] = {0, 1, 1.5, 2.5, 3};
        for (double st : strums)
            for (int i = 0; i < 3; ++i)
                add(s, t + st + i * 0.03, 0.5, tr[i] + (i == 0 ? 0 : 0), st == 0 ? 0.45 : 0.33,
                    Inst::Pluck, -0.3 + i * 0.1);
        double root = s.key.pitch(s.chords[b]) - 24;
        add(s, t, 0.9, root, 0.36, Inst::Bass, 0);
        add(s, t + 1, 0.9, root + 7, 0.3, Inst::Bass, 0);
        add(s, t + 2, 0.9, root, 0.36, Inst::Bass, 0);
        add(s, t + 3, 0.9, root + (b % 2 ? 4 : 7), 0.3, Inst::Bass, 0);
        add(s, t, 1, 0, 0.6, Inst::Kick, 0);
        add(s, t + 2, 1, 0, 0.55, Inst::Kick, 0);
        add(s, t + 1, 1, 0, 0.55, Inst::Snare, 0.1);
        if (b % 4 == 3) {
            for (int i = 0; i < 4; ++i)
                add(s, t + 3 + i * 0.25, 0.25, 0, 0.35 + i * 0.1, Inst::Snare, 0.1);
        } else {
            add(s, t + 3, 1, 0, 0.6, Inst::Snare, 0.1);
        }
        for (int i = 0; i < 8; ++i)
            add(s, t + i * 0.5, 0.2, 0, i % 2 ? 0.45 : 0.7, Inst::Hat, -0.25);
        if (b % 4 == 0)
            for (int i = 0; i < 3; ++i)
                add(s, t, 16, tr[i] + 12, 0.1, Inst::Strings, 0.4 - i * 0.4);
    }
    return s;
}

// Cave: C sharp minor, 72 bpm, a dark drone, bell drips, slow heartbeat drum.
Song cave() {
    Song s = makeSong(72, 4, 14, 61, kMinor, {0, 0, 5, 5, 3, 3, 4, 4, 0, 0, 5, 6, 4, 4});
    Rng r{666};
    // a sparse bell line: the melody with many rests, high and far
    Song tmp = s;
    melody(tmp, r, "AABAACB", 9, Inst::Bell, 0.55, 0.3);
    for (size_t i = 0; i < tmp.notes.size(); ++i)
        if (i % 3 != 2)
            s.notes.push_back(tmp.notes[i]);
    for (int b = 0; b < s.bars; ++b) {
        double t = b * 4.0;
        auto tr = triad(s.key, s.chords[b], -12);
        if (b % 2 == 0) {
            for (int i = 0; i < 3; ++i)
                add(s, t, 7.8, tr[i], 0.3, Inst::Pad, -0.6 + i * 0.6);
            add(s, t, 7.8, s.key.pitch(s.chords[b]) - 24, 0.35, Inst::SubBass, 0);
        }
        add(s, t, 1, 0, 0.7, Inst::Taiko, 0);
        add(s, t + 0.6, 1, 0, 0.4, Inst::Taiko, 0);
        for (int i = 0; i < 2; ++i) {
            double at = t + r.pick(8) * 0.5;
            add(s, at, 0.3, 84 + r.pick(12), 0.5, Inst::Drip, r.uni() * 1.6 - 0.8);
        }
        for (int i = 0; i < 4; ++i)
            add(s, t + i, 0.9, tr[i % 3] + 12, 0.14, Inst::Marimba, -0.4);
    }
    return s;
}

// Renders two passes of the song and keeps the second: its start then carries the reverb and
// ringing notes of the end, so the file loops without a seam.
Buffer renderLoop(const Song& s, double room, double send) {
    const double spb = s.spb();
    const size_t L = static_cast<size_t>(std::llround(s.bars * s.beatsPerBar * spb * kRate));
    Buffer dry(2 * L), bus(2 * L);
    uint32_t seed = 1;
    for (int pass = 0; pass < 2; ++pass)
        for (const Note& n : s.notes) {
            if (n.vel <= 0)
                continue;
            size_t at = static_cast<size_t>(std::llround((n.beat * spb) * kRate)) + pass * L;
            bool wetter = n.inst == Inst::Bell || n.inst == Inst::Harp || n.inst == Inst::Drip ||
                          n.inst == Inst::Flute || n.inst == Inst::Pad || n.inst == Inst::Brass;
            renderNote(dry, at, n.len * spb, n.pitch, n.vel, n.inst, n.pan, seed);
            if (wetter)
                renderNote(bus, at, n.len * spb, n.pitch, n.vel, n.inst, n.pan, seed);
            ++seed;
        }
    Buffer wet = reverb(dry, room, 0.35);
    Buffer wet2 = reverb(bus, room, 0.35);
    Buffer mixd(L);
    for (size_t i = 0; i < L; ++i) {
        mixd.l[i] = dry.l[i + L] + static_cast<float>(send) * (wet.l[i + L] + wet2.l[i + L]);
        mixd.r[i] = dry.r[i + L] + static_cast<float>(send) * (wet.r[i + L] + wet2.r[i + L]);
    }
    return mixd;
}

} // namespace

std::vector<Piece> music() {
    return {
        {"loginBgm", [] { return renderLoop(loginTheme(), 0.86, 0.55); }},
        {"bgm0", [] { return renderLoop(quiet(), 0.86, 0.6); }},
        {"bgm1", [] { return renderLoop(forest(), 0.8, 0.45); }},
        {"bgm2", [] { return renderLoop(plain(), 0.75, 0.35); }},
        {"bgm3", [] { return renderLoop(cave(), 0.92, 0.8); }},
    };
}

} // namespace synth
