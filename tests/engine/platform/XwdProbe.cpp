// Reads pixels of an X window dump (the output of `xwd`): `xwd-probe FILE X Y [X Y ...]` prints
// each pixel as RRGGBB on its own line. Handles the TrueColor/DirectColor dumps of 24- and 32-bit
// screens in either byte order, which is what Xvfb produces.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Does no bounds check: at + 3 must be inside the buffer. Each byte is widened before shifting, so
// a high first byte does not overflow a signed int.
std::uint32_t be32(const std::vector<unsigned char>& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
           (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// Counts the zero bits below the mask's lowest set bit: 0xff00 gives 8. A zero mask gives 0
// instead of looping forever.
int shiftOf(std::uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Scales a channel of another width to 0..255. With a 10-bit mask the maximum is 1023, so 512
// becomes 512 * 255 / 1023 = 127. A zero mask returns early, which also avoids dividing by zero.
std::uint32_t channel(std::uint32_t pixel, std::uint32_t mask) {
    if (!mask)
        return 0;
    std::uint32_t v = (pixel & mask) >> shiftOf(mask);
    std::uint32_t max = mask >> shiftOf(mask);
    return max == 255 ? v : v * 255 / max;
}

} // namespace

int main(int argc, char** argv) {
    // Program name, file and whole coordinate pairs make argc even and at least 4.
    if (argc < 4 || (argc - 2) % 2 != 0) {
        std::cerr << "usage: xwd-probe FILE X Y [X Y ...]\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    // A file that could not be opened reads as empty and ends here too. Past this check, the
    // header fields can be read without going out of range.
    if (b.size() < 100) {
        std::cerr << "xwd-probe: " << argv[1] << " is not a window dump (too short)\n";
        return 1;
    }
    // The header is 25 big-endian 32-bit fields.
    const std::uint32_t headerSize = be32(b, 0), version = be32(b, 4), format = be32(b, 8);
    const std::uint32_t width = be32(b, 16), height = be32(b, 20);
    const std::uint32_t byteOrder = be32(b, 28), bitsPerPixel = be32(b, 44);
    const std::uint32_t bytesPerLine = be32(b, 48), redMask = be32(b, 56), greenMask = be32(b, 60),
                        blueMask = be32(b, 64);
    const std::uint32_t colors = be32(b, 76);
    if (version != 7 || format != 2 /* ZPixmap */ || (bitsPerPixel != 32 && bitsPerPixel != 24)) {
        std::cerr << "xwd-probe: unsupported dump (version " << version << ", format " << format
                  << ", " << bitsPerPixel << " bits per pixel)\n";
        return 1;
    }
    // Pixel data follows the header and a colour table of 12 bytes per entry. Widening to size_t
    // first keeps large header values from wrapping at 32 bits.
    const std::size_t pixels = std::size_t(headerSize) + std::size_t(colors) * 12;
    if (b.size() < pixels + std::size_t(bytesPerLine) * height) {
        std::cerr << "xwd-probe: " << argv[1] << " is truncated\n";
        return 1;
    }
    const std::size_t bpp = bitsPerPixel / 8;
    for (int i = 2; i + 1 < argc; i += 2) {
        long x = std::strtol(argv[i], nullptr, 10), y = std::strtol(argv[i + 1], nullptr, 10);
        // Points are handled in order, so those before a bad one have already been printed.
        if (x < 0 || y < 0 || x >= long(width) || y >= long(height)) {
            std::cerr << "xwd-probe: point " << x << "," << y << " is outside the " << width << "x"
                      << height << " dump\n";
            return 1;
        }
        const unsigned char* p = &b[pixels + std::size_t(y) * bytesPerLine + std::size_t(x) * bpp];
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < bpp; ++k) {
            // Bytes are taken from most to least significant. With 4 bytes stored LSB first, the
            // indices run 3, 2, 1, 0.
            std::size_t idx = byteOrder == 0 /* LSBFirst */ ? bpp - 1 - k : k;
            v = (v << 8) | p[idx];
        }
        std::printf("%02X%02X%02X\n", channel(v, redMask), channel(v, greenMask),
                    channel(v, blueMask));
    }
    return 0;
}
