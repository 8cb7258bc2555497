// Renders every sound of the game as a WAV file into the folder given as the first argument,
// mastered to its level: music to one common loudness, effects to a clear peak.
// Usage: varnok-art-sounds OUTDIR [only]
#include "music.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [only]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1], only = argc > 2 ? argv[2] : "";
    auto run = [&](const synth::Piece& p, double rms, double ceiling) {
        if (!only.empty() && p.name != only)
            return;
        synth::Buffer b = p.make();
        if (!getenv("SOLO"))
            synth::master(b, rms, ceiling);
        synth::writeWav(b, dir + "/" + p.name + ".wav");
        std::printf("%-9s %6.2f s  loudness %6.1f  rms %6.1f dBFS  peak %5.1f dBFS\n",
                    p.name.c_str(), b.size() / double(synth::kRate), synth::loudnessDb(b),
                    synth::rmsDb(b), synth::peakDb(b));
        std::fflush(stdout);
    };
    for (const auto& p : synth::music())
        run(p, -20.0, -1.5);
    for (const auto& p : synth::effects())
        run(p, p.name == "button1" ? -24.0 : -17.0, -3.0);
    return 0;
}
