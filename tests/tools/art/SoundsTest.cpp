// Facts of the committed sounds: real MP3 streams of the right length, levels without clipping,
// music at one loudness, and loops that flow from their end into their start.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string path(const std::string& name) {
    const char* d = std::getenv("VARNOK_SOURCE_DIR");
    return std::string(d ? d : ".") + "/assets/sound/" + name + ".mp3";
}

// A missing file yields an empty vector, which callers take as the sign that it is absent.
std::vector<unsigned char> readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the frame headers of an MPEG-1 Layer III file say, read without decoding.
struct Mp3Info {
    bool ok = false;
    std::string error;
    // minKbps starts above any real rate so that the first audio frame replaces it.
    int rate = 0, minKbps = 1 << 30, maxKbps = 0, channels = 0;
    long audioFrames = 0;
    int encDelay = 0, encPadding = 0; // from lame's Info tag, when present
    // A Layer III frame of MPEG-1 holds 1152 samples per channel. For 1000 frames with a delay of
    // 576 and a padding of 1000, 1,150,424 samples remain, about 26.09 s at 44100 Hz. Without a
    // known rate the result is 0.
    double seconds() const {
        double samples = audioFrames * 1152.0 - encDelay - encPadding;
        return rate ? samples / rate : 0;
    }
};

// Walks from header to header by computed frame length and stops with ok false and an error at the
// first thing that does not fit. Frame contents are not checked, and a last frame that is cut
// short still counts.
Mp3Info parseMp3(const std::vector<unsigned char>& b) {
    // The zeros mark indexes without a usable fixed rate; the walk rejects them, which also keeps
    // the division by rate valid.
    static const int kKbps[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                  112, 128, 160, 192, 224, 256, 320, 0};
    static const int kRates[4] = {44100, 48000, 32000, 0};
    Mp3Info info;
    size_t p = 0;
    // The tag's size has seven bits per byte and leaves out the 10-byte header: size bytes 0, 0,
    // 2, 1 mean 257, so the audio starts at 267.
    if (b.size() > 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') // skip an ID3v2 tag
        p = 10 + ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F));
    bool first = true;
    while (p + 4 <= b.size()) {
        if (b[p] == 'T' && p + 3 <= b.size() && b[p + 1] == 'A' && b[p + 2] == 'G')
            break; // ID3v1
        if (b[p] != 0xFF || (b[p + 1] & 0xE0) != 0xE0) {
            info.error = "lost frame sync at byte " + std::to_string(p);
            return info;
        }
        int version = (b[p + 1] >> 3) & 3, layer = (b[p + 1] >> 1) & 3;
        int kbps = kKbps[b[p + 2] >> 4], rate = kRates[(b[p + 2] >> 2) & 3];
        int pad = (b[p + 2] >> 1) & 1, mode = b[p + 3] >> 6;
        // In these bit fields version 3 is MPEG-1 and layer 1 is Layer III.
        if (version != 3 || layer != 1 || kbps == 0 || rate == 0) {
            info.error = "not an MPEG-1 Layer III frame at byte " + std::to_string(p);
            return info;
        }
        // seconds() divides by a single rate, so a change would make the length meaningless.
        if (info.rate && rate != info.rate) {
            info.error = "sample rate changes mid-stream";
            return info;
        }
        info.rate = rate;
        info.channels = mode == 3 ? 1 : 2;
        // At 128 kbps and 44100 Hz this is 417 bytes after integer division, or 418 with the
        // padding byte.
        size_t len = 144000 * kbps / rate + pad;
        if (first) { // the first frame may be lame's Xing/Info tag frame instead of audio
            // The tag sits after the 4-byte header and the side information, which takes 17 bytes
            // in mono and 32 otherwise.
            size_t side = mode == 3 ? 17 : 32, tag = p + 4 + side;
            if (tag + 4 <= b.size() && (std::equal(b.begin() + tag, b.begin() + tag + 4, "Info") ||
                                        std::equal(b.begin() + tag, b.begin() + tag + 4, "Xing"))) {
                // The low flag bits tell which optional fields come before lame's part. With all
                // four present it starts 120 bytes after the tag.
                int flags = b[tag + 7];
                size_t lame = tag + 8 + (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) +
                              (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
                if (lame + 24 <= b.size() && b[lame] == 'L' && b[lame + 1] == 'A') {
                    // Two 12-bit numbers share three bytes: 0x24, 0x04, 0x50 give a delay of 0x240
                    // = 576 and a padding of 0x450 = 1104.
                    size_t d = lame + 21;
                    info.encDelay = (b[d] << 4) | (b[d + 1] >> 4);
                    info.encPadding = ((b[d + 1] & 0x0F) << 8) | b[d + 2];
                }
                // The tag frame carries no music, so it is skipped before the bitrate and frame
                // counts.
                first = false;
                p += len;
                continue;
            }
        }
        first = false;
        info.minKbps = std::min(info.minKbps, kbps);
        info.maxKbps = std::max(info.maxKbps, kbps);
        ++info.audioFrames;
        p += len;
    }
    info.ok = info.audioFrames > 0;
    if (!info.ok && info.error.empty())
        info.error = "no audio frames";
    return info;
}

struct Pcm {
    std::vector<float> l, r;
    int rate = 0;
};

struct HandleDel {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

// Decodes the whole file gaplessly (encoder delay and padding trimmed), as the game's player does.
Pcm decode(const std::string& file) {
    Pcm out;
    // A function-local static, so the library is initialised once, at the first call.
    static const bool inited = mpg123_init() == MPG123_OK;
    if (!inited)
        return out;
    int err = 0;
    std::unique_ptr<mpg123_handle, HandleDel> h(mpg123_new(nullptr, &err));
    if (!h)
        return out;
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    // Clears the accepted formats so that only the float output set next is allowed; the buffer is
    // read as floats below.
    mpg123_format_none(h.get());
    mpg123_format(h.get(), 44100, MPG123_STEREO | MPG123_MONO, MPG123_ENC_FLOAT_32);
    if (mpg123_open(h.get(), file.c_str()) != MPG123_OK)
        return out;
    long rate = 0;
    int channels = 0, enc = 0;
    if (mpg123_getformat(h.get(), &rate, &channels, &enc) != MPG123_OK)
        return out;
    out.rate = static_cast<int>(rate);
    std::vector<unsigned char> buf(1 << 16);
    for (;;) {
        size_t got = 0;
        int rc = mpg123_read(h.get(), buf.data(), buf.size(), &got);
        const float* f = reinterpret_cast<const float*>(buf.data());
        // got counts bytes; n is the number of samples per channel.
        size_t n = got / sizeof(float) / channels;
        for (size_t i = 0; i < n; ++i) {
            out.l.push_back(f[i * channels]);
            // With one channel this index equals the left one, so mono fills both sides alike.
            out.r.push_back(f[i * channels + (channels - 1)]);
        }
        if (rc == MPG123_DONE)
            break;
        // A decoding error keeps what was read so far, whereas a failure before the loop returns
        // empty channels.
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT)
            break;
    }
    return out;
}

// The floor turns digital silence into -180 dB instead of minus infinity.
double db(double v) {
    return 20 * std::log10(std::max(v, 1e-9));
}

// Covers samples from `from` up to but not including `to`, both channels together. The divisor is
// at least 2, so an empty range gives the -180 dB floor.
double rmsDb(const Pcm& p, size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i)
        s += p.l[i] * p.l[i] + p.r[i] * p.r[i];
    return db(std::sqrt(s / (2.0 * std::max<size_t>(1, to - from))));
}

double peak(const Pcm& p) {
    double m = 0;
    for (size_t i = 0; i < p.l.size(); ++i)
        m = std::max({m, double(std::fabs(p.l[i])), double(std::fabs(p.r[i]))});
    return m;
}

struct Expect {
    std::string name;
    double minSec, maxSec;
};

const std::vector<Expect> kMusic = {
    {"loginBgm", 30, 60}, {"bgm0", 30, 60}, {"bgm1", 30, 60}, {"bgm2", 30, 60}, {"bgm3", 30, 60}};
const std::vector<Expect> kEffects = {{"button1", 0.03, 0.3},
                                      {"hit", 0.1, 0.8},
                                      {"hit2", 0.2, 1.2},
                                      {"hit3", 0.5, 2.5},
                                      {"levelUp", 1.0, 2.0}};

TEST(ArtSounds, FilesAreMp3StreamsOfTheirLength) {
    std::vector<Expect> all = kMusic;
    all.insert(all.end(), kEffects.begin(), kEffects.end());
    for (const auto& e : all) {
        SCOPED_TRACE(e.name);
        auto bytes = readFile(path(e.name));
        ASSERT_FALSE(bytes.empty()) << "missing";
        Mp3Info info = parseMp3(bytes);
        ASSERT_TRUE(info.ok) << info.error;
        EXPECT_EQ(info.rate, 44100);
        // The minimum and maximum cover every audio frame, so a variable bitrate passes only if it
        // stays within 96 to 160.
        EXPECT_GE(info.minKbps, 96);
        EXPECT_LE(info.maxKbps, 160);
        EXPECT_GT(info.encDelay, 0) << "no encoder-delay record: players cannot loop gaplessly";
        EXPECT_GE(info.seconds(), e.minSec);
        EXPECT_LE(info.seconds(), e.maxSec);
    }
    // the heavier the blow, the longer it rings
    double hit = parseMp3(readFile(path("hit"))).seconds(),
           hit2 = parseMp3(readFile(path("hit2"))).seconds();
    EXPECT_GT(hit2, hit);
}

TEST(ArtSounds, FrameParserRejectsWhatIsNoMp3) {
    const std::vector<unsigned char> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    EXPECT_FALSE(parseMp3(text).ok);
    // The second byte passes the sync test and gives version 3 but layer 2, and the third gives a
    // valid bitrate and sample rate, so only the layer check can reject it.
    std::vector<unsigned char> layer2 = {0xFF, 0xFD, 0x90, 0x00}; // MPEG-1 Layer II header
    layer2.resize(600, 0);
    Mp3Info info = parseMp3(layer2);
    EXPECT_FALSE(info.ok);
    EXPECT_NE(info.error.find("Layer III"), std::string::npos);
}

TEST(ArtSounds, EffectsAreClearAndNeverClip) {
    for (const auto& e : kEffects) {
        SCOPED_TRACE(e.name);
        Pcm p = decode(path(e.name));
        ASSERT_FALSE(p.l.empty()) << "cannot decode";
        // The peak must lie between about 0.25 and 0.94 of full scale.
        double pk = db(peak(p));
        EXPECT_LT(pk, -0.5) << "clips";
        EXPECT_GT(pk, -12.0) << "too quiet to hear in a fight";
        // decoded length agrees with what the headers promise
        EXPECT_NEAR(p.l.size() / double(p.rate), parseMp3(readFile(path(e.name))).seconds(), 0.03);
        // it ends in silence, not with a click
        size_t n = p.l.size();
        // Looks at the last twentieth, 50 ms of a one-second sound, which must stay below a
        // hundredth of full scale.
        EXPECT_LT(rmsDb(p, n - n / 20, n), -40.0);
    }
}

TEST(ArtSounds, MusicSharesOneLevelAndLoopsWithoutASeam) {
    std::vector<double> levels;
    for (const auto& e : kMusic) {
        SCOPED_TRACE(e.name);
        Pcm p = decode(path(e.name));
        // More than 1,323,000 samples, 30 seconds, which also keeps the ranges and indexes below
        // valid.
        ASSERT_GT(p.l.size(), 44100u * 30) << "cannot decode";
        size_t n = p.l.size();
        EXPECT_NEAR(n / double(p.rate), parseMp3(readFile(path(e.name))).seconds(), 0.03);
        double level = rmsDb(p, 0, n);
        levels.push_back(level);
        EXPECT_GT(level, -22.0) << "too quiet";
        EXPECT_LT(level, -14.0) << "too loud for background music";
        EXPECT_LT(db(peak(p)), -0.5) << "clips";
        // The loop seam: the last samples run on into the first ones. The step across the seam
        // is no larger than the steps the music itself takes, and the sound is full on both sides
        // of it (no fade-out, no silent start). The start may well be louder: it is a downbeat.
        double meanStep = 0;
        for (size_t i = 1; i < n; ++i)
            meanStep += std::fabs(p.l[i] - p.l[i - 1]);
        meanStep /= n - 1;
        // Takes the worse of the two channels, while the mean step comes from the left one. A mean
        // step of 0.01 allows a jump of just under 0.062.
        double seam = std::max(std::fabs(p.l[0] - p.l[n - 1]), std::fabs(p.r[0] - p.r[n - 1]));
        EXPECT_LT(seam, meanStep * 6 + 0.002) << "a jump at the loop point";
        const size_t w = p.rate / 10; // 100 ms on each side
        double endLevel = rmsDb(p, n - w, n), startLevel = rmsDb(p, 0, w);
        // 12 dB is about a quarter of the amplitude: a piece at -18 dB needs more than -30 dB on
        // both sides of the seam.
        EXPECT_GT(startLevel, level - 12) << "the start is near silent: the loop would gasp";
        EXPECT_GT(endLevel, level - 12) << "the end fades out: the loop would gasp";
    }
    ASSERT_EQ(levels.size(), kMusic.size());
    auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    // 4 dB between the loudest and the quietest piece is a ratio of about 1.6 in amplitude.
    EXPECT_LT(*hi - *lo, 4.0) << "the pieces are not at about the same level";
}

} // namespace
