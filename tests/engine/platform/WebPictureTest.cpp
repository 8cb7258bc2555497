// The browser build's picture decoder (stb_image, engine/platform/web/WebPicture.cpp) against the
// desktop's (SDL2_image): the same pixels, premultiplied the same way, and the same refusals.
#include "engine/platform/web/WebPicture.h"
#include "engine/display/BitmapData.h"
#include "engine/loader/Decode.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// A PNG of a picture with every kind of alpha: opaque, clear and half-transparent pixels.
std::string gradientPng(int w, int h) {
    engine::BitmapData pixels(w, h, true, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Alpha climbs from 0 in the left column to 255 in the right one: with a width of 33,
            // column 16 gets 16 * 255 / 32 = 127. The width must be at least 2, or this divides by
            // zero.
            const std::uint32_t a = static_cast<std::uint32_t>((x * 255) / (w - 1));
            const std::uint32_t r = (x * 37 + y * 11) & 0xff, g = (y * 53) & 0xff, b = 0x80;
            pixels.setPixel32(x, y, (a << 24) | (r << 16) | (g << 8) | b);
        }
    auto path = std::filesystem::temp_directory_path() /
                ("varnok-webpic-" + std::to_string(::getpid()) + ".png");
    // The picture is saved to a file and read back as bytes, because the decoders under test take
    // a string. Binary mode keeps those bytes unchanged.
    pixels.savePng(path.string());
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    std::filesystem::remove(path);
    return os.str();
}

std::string jpeg(int w, int h) {
    std::string rgb(static_cast<std::size_t>(w) * h * 3, '\0');
    for (int i = 0; i < w * h; ++i) {
        // Red rises by 7 with each pixel and wraps at 256, green stays fixed, and blue rises by 9
        // with each row, reaching 135 in the last of 16 rows.
        rgb[i * 3] = static_cast<char>((i * 7) & 0xff);
        rgb[i * 3 + 1] = static_cast<char>(0x40);
        rgb[i * 3 + 2] = static_cast<char>((i / w) * 9);
    }
    std::string out;
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) {
            // The encoder may hand over its output in several pieces, so each is appended to the
            // string passed as context.
            static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size);
        },
        &out, w, h, 3, rgb.data(), 95);
    return out;
}

// A 2 x 1 GIF: a red and a clear pixel.
const std::string kGif("GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                       "\x21\xf9\x04\x01\x00\x00\x01\x00"
                       "\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00\x3b",
                       43);

// The signature and header of a PNG that says it is `w` wide and 1 high, and nothing more.
std::string pngHeader(std::uint32_t w) {
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end: 8 bytes of signature, 4 of chunk length and 4 of chunk name make 16.
    std::string s("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    // PNG stores numbers with the highest byte first, so a width of 258 becomes 0, 0, 1, 2.
    for (int shift : {24, 16, 8, 0})
        s += static_cast<char>((w >> shift) & 0xff);
    // Four bytes of height and five single-byte fields. With the width they make the 13 bytes the
    // chunk length announces.
    s += std::string("\x00\x00\x00\x01\x08\x06\x00\x00\x00", 9);
    s += std::string("\x00\x00\x00\x00", 4); // the CRC, which neither decoder gets to
    return s;
}

void expectSamePixels(const engine::BitmapData& a, const engine::BitmapData& b, int tolerance) {
    // Sizes come first, since the loops run over the first picture's size and read the second at
    // the same places. A failed assertion leaves this helper only, at the first difference.
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const std::uint32_t p = a.getPixel32(x, y), q = b.getPixel32(x, y);
            // Compared channel by channel, so that the tolerance applies to each one: 0x80 against
            // 0x84 differs by 4 and just passes for the JPEG.
            for (int shift : {24, 16, 8, 0}) {
                const int d = std::abs(static_cast<int>((p >> shift) & 0xff) -
                                       static_cast<int>((q >> shift) & 0xff));
                ASSERT_LE(d, tolerance)
                    << "pixel " << x << "," << y << ": " << std::hex << p << " against " << q;
            }
        }
}

} // namespace

TEST(WebPicture, DecodesAsTheDesktopDoes) {
    struct Case {
        const char* what;
        std::string bytes;
        int tolerance; // JPEG decoders may round their transforms differently
    };
    // PNG and GIF are lossless, so their pixels must match exactly even after premultiplying.
    for (const Case& c : {Case{"png with alpha", gradientPng(33, 7), 0},
                          Case{"gif with a clear pixel", kGif, 0}, Case{"jpeg", jpeg(24, 16), 4}}) {
        SCOPED_TRACE(c.what);
        auto desktop = engine::decodePicture(c.bytes, c.what);
        auto web = engine::web::decodePictureStb(c.bytes, c.what);
        expectSamePixels(*web, *desktop, c.tolerance);
    }
}

TEST(WebPicture, RefusesWhatTheDesktopRefuses) {
    const std::string png = gradientPng(8, 8);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The half PNG starts out valid and then breaks off, while the last two announce a width one
    // above the limit and a width of zero.
    for (const Case& c : {Case{"text", "this is no picture"}, Case{"empty", ""},
                          Case{"bmp", std::string("BM\x36\x00\x00\x00", 6) + std::string(60, '\0')},
                          Case{"png cut short", png.substr(0, png.size() / 2)},
                          Case{"png too wide", pngHeader(engine::kMaxPictureSide + 1)},
                          Case{"png of no width", pngHeader(0)}}) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(engine::decodePicture(c.bytes, c.what), std::runtime_error);
        // Caught by hand because the message matters too: it must begin with the refusal and the
        // name passed in. Returning normally counts as a failure.
        try {
            engine::web::decodePictureStb(c.bytes, "pic.png");
            ADD_FAILURE() << "decoded";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("not a picture: pic.png", 0), 0u) << e.what();
        }
    }
}
