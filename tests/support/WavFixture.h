#pragma once
// Small WAV files made in memory for sound tests.
#include <cstdint>
#include <functional>
#include <string>

namespace soundtest {
// A mono 16-bit WAV of `samples` samples at `rate`, sample i being sample(i).
inline std::string wavOf(int rate, int samples, const std::function<std::int16_t(int)>& sample) {
    std::string out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(char(v));
        out.push_back(char(v >> 8));
    };
    out += "RIFF";
    u32(36 + samples * 2);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(samples * 2);
    for (int i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>(sample(i)));
    return out;
}

// A mono 16-bit WAV of `ms` milliseconds of a quiet tone.
inline std::string wav(int ms, int rate = 22050) {
    return wavOf(rate, rate * ms / 1000,
                 [](int i) -> std::int16_t { return i % 50 < 25 ? 800 : -800; });
}

// A mono 16-bit WAV of `ms` milliseconds of silence.
inline std::string silence(int ms, int rate = 8000) {
    return wavOf(rate, rate * ms / 1000, [](int) -> std::int16_t { return 0; });
}
} // namespace soundtest
