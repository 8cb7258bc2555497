// Renders every sound of the game as a WAV file into the folder given as the first argument,
// mastered to its level: music to one common loudness, effects to a clear peak.
// Usage: varnok-art-sounds OUTDIR [only]
#include "cli.h"
#include "music.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    auto args = art::commandLine(
        argc, argv,
        "Usage: varnok-art-sounds OUTDIR [ONLY]\n"
        "Renders every sound of the game as a WAV file into OUTDIR, mastered to its level.\n\n"
        "  ONLY    render only the sound of this name, e.g. bgm0\n"
        "  --help  this text\n"
        "Environment: SOLO=1 skips the mastering.\n",
        1, 2);
    const std::string dir = args[0], only = args.size() > 1 ? args[1] : "";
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
