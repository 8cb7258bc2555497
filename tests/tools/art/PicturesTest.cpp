// Facts of the committed pictures: formats, sizes, transparency, and portraits that pass the
// registration check with a clear figure.
#include <cairo.h>
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Without the variable, paths are relative to the working directory, so the tests must then start
// at the top of the source tree.
std::string root() {
    const char* d = std::getenv("VARNOK_SOURCE_DIR");
    return d ? d : ".";
}

struct SurfaceDel {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDel>;

struct FileDel {
    void operator()(FILE* f) const { std::fclose(f); }
};

// Returns null for a missing or broken file. Cairo itself hands back a non-null surface in an
// error state, which is why the status is tested and not the pointer.
Surface loadPng(const std::string& rel) {
    Surface s(cairo_image_surface_create_from_png((root() + "/" + rel).c_str()));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return s;
}

struct Jpeg {
    int w = 0, h = 0, components = 0;
    double lumaSpread = 0; // standard deviation of the luma of a sample of pixels
};

// mgr has to stay the first member: libjpeg only knows the jpeg_error_mgr, and onJpegError casts
// its address back to the whole struct to reach the jump buffer and the message.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg expects error_exit not to return, so this jumps back into loadJpeg. The text is
// formatted first, while the decompressor that holds its parameters still exists.
void onJpegError(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegError*>(c->err);
    c->err->format_message(c, e->message);
    std::longjmp(e->jump, 1);
}

// Decodes a JPEG fully; a broken file is reported through `error`, not by libjpeg's exit().
bool loadJpeg(const std::string& rel, Jpeg& out, std::string& error) {
    std::unique_ptr<FILE, FileDel> f(std::fopen((root() + "/" + rel).c_str(), "rb"));
    if (!f) {
        error = "missing";
        return false;
    }
    unsigned char sig[3] = {0, 0, 0};
    if (std::fread(sig, 1, 3, f.get()) != 3 || sig[0] != 0xFF || sig[1] != 0xD8 || sig[2] != 0xFF) {
        error = "no JPEG signature";
        return false;
    }
    // The signature check consumed three bytes, and libjpeg has to see the stream from its start.
    std::rewind(f.get());
    std::vector<unsigned char> line; // made before the jump point, so a jump skips no destructor
    jpeg_decompress_struct d{};
    JpegError err{};
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onJpegError;
    jpeg_create_decompress(&d);
    // setjmp returns 0 when called directly and 1 when onJpegError jumps here, so this branch is
    // the common exit for errors in the libjpeg calls below. It releases the decompressor, and the
    // file closes through its unique_ptr.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        error = err.message;
        return false;
    }
    jpeg_stdio_src(&d, f.get());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    out.w = static_cast<int>(d.output_width);
    out.h = static_cast<int>(d.output_height);
    out.components = d.output_components;
    line.resize(static_cast<size_t>(out.w) * out.components);
    double sum = 0, sq = 0;
    long n = 0;
    while (d.output_scanline < d.output_height) {
        JSAMPROW rows[1] = {line.data()};
        jpeg_read_scanlines(&d, rows, 1);
        // Takes every seventh pixel of every row, so a row of 1280 pixels gives 183 samples.
        for (int x = 0; x < out.w; x += 7) {
            // A one-component picture uses its grey value as it is. The three weights for colour
            // add up to 1, so both cases stay within 0 to 255.
            double y = line[x * out.components];
            if (out.components == 3)
                y = 0.3 * line[x * 3] + 0.59 * line[x * 3 + 1] + 0.11 * line[x * 3 + 2];
            sum += y;
            sq += y * y;
            ++n;
        }
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    double mean = sum / n;
    // The variance is the mean of the squares less the square of the mean. With half the samples
    // at 0 and half at 100 that is 5000 - 2500, a spread of 50. Rounding can push a flat picture
    // slightly below zero, which the max keeps out of the square root.
    out.lumaSpread = std::sqrt(std::max(0.0, sq / n - mean * mean));
    return true;
}

// Works for 32-bit formats only, with alpha in the top byte of the result. The stride counts
// bytes, so the row offset is added before the cast to 32-bit pixels.
uint32_t pixel(cairo_surface_t* s, int x, int y) {
    const unsigned char* d = cairo_image_surface_get_data(s);
    return reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(s))[x];
}

struct Coverage {
    long visible = 0; // alpha above 0x22, as the registration check counts
    // The box starts inside out, so the first visible pixel sets all four sides. If there is none,
    // x1 - x0 + 1 is hugely negative and a minimum-width test fails as it should.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

Coverage coverage(cairo_surface_t* s) {
    Coverage c;
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((pixel(s, x, y) >> 24) > 0x22) {
                ++c.visible;
                c.x0 = std::min(c.x0, x);
                c.y0 = std::min(c.y0, y);
                c.x1 = std::max(c.x1, x);
                c.y1 = std::max(c.y1, y);
            }
    return c;
}

// The top corners must be fully transparent, while the bottom ones may have a faint alpha of up to
// 0x22, the same limit below which coverage() ignores a pixel.
bool cornersClear(cairo_surface_t* s) {
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    return (pixel(s, 0, 0) >> 24) == 0 && (pixel(s, w - 1, 0) >> 24) == 0 &&
           (pixel(s, 0, h - 1) >> 24) <= 0x22 && (pixel(s, w - 1, h - 1) >> 24) <= 0x22;
}

// The order matters: MonstersGrowWithTheirMenace takes each entry to be no weaker than the one
// before it.
const std::vector<std::string> kMonsters = {"slime",  "bat",    "rat",      "wolf",
                                            "spider", "goblin", "skeleton", "orc",
                                            "golem",  "wraith", "troll",    "dragon"};

std::vector<std::string> portraitFiles() {
    std::vector<std::string> out;
    for (const auto& m : kMonsters)
        out.push_back("server/pics/monsters/" + m + ".png");
    for (int i = 1; i <= 12; ++i) {
        char b[64];
        // The number is padded to two digits, giving hero01 to hero12.
        std::snprintf(b, sizeof b, "server/pics/players/hero%02d.png", i);
        out.push_back(b);
    }
    return out;
}

TEST(ArtPictures, JpegsHaveTheirSizesAndAreNotBlank) {
    struct Case {
        std::string file;
        int minW, minH, maxW, maxH;
    };
    std::vector<Case> cases = {{"assets/img/loginbg.jpg", 1280, 800, 2560, 1600},
                               {"assets/img/loginbg2.jpg", 1280, 800, 2560, 1600},
                               {"assets/img/loginbg3.jpg", 1280, 800, 2560, 1600}};
    for (auto m : {"forest", "plain", "cave", "lake", "town", "desert", "snow", "ruins"})
        cases.push_back({std::string("server/pics/maps/") + m + ".jpg", 800, 600, 1600, 1200});
    // Counts maps by area, not by side: 1600 by 700 is 1,120,000 pixels and passes the limit of
    // 1,080,000 although it is less than 900 high.
    int large = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Jpeg j;
        std::string error;
        // An unreadable file ends the whole test, so the cases after it are not checked, whereas
        // the size checks below let the loop go on.
        ASSERT_TRUE(loadJpeg(c.file, j, error)) << "not a readable JPEG: " << error;
        EXPECT_EQ(j.components, 3);
        EXPECT_GE(j.w, c.minW);
        EXPECT_GE(j.h, c.minH);
        EXPECT_LE(j.w, c.maxW);
        EXPECT_LE(j.h, c.maxH);
        EXPECT_GT(j.lumaSpread, 20.0) << "a flat picture, not a painted scene";
        if (c.file.find("/maps/") != std::string::npos && j.w * j.h >= 1200 * 900)
            ++large;
    }
    EXPECT_GE(large, 3) << "several maps must be larger than the screen so dragging matters";
}

TEST(ArtPictures, PortraitsPassTheRegistrationCheckWithAClearFigure) {
    // Holds one fingerprint for each portrait, across monsters and players alike.
    std::set<std::vector<uint32_t>> seen;
    for (const auto& f : portraitFiles()) {
        SCOPED_TRACE(f);
        Surface s = loadPng(f);
        ASSERT_TRUE(s) << "not a readable PNG";
        ASSERT_EQ(cairo_image_surface_get_format(s.get()), CAIRO_FORMAT_ARGB32)
            << "no alpha channel";
        int w = cairo_image_surface_get_width(s.get()), h = cairo_image_surface_get_height(s.get());
        EXPECT_LE(w, 260);
        EXPECT_LE(h, 260);
        EXPECT_GE(w, 100);
        EXPECT_GE(h, 100);
        EXPECT_TRUE(cornersClear(s.get())) << "the background must be transparent";
        Coverage c = coverage(s.get());
        // A double, so that the shares below are not cut to 0 by integer division.
        double area = double(w) * h;
        EXPECT_GE(c.visible, 400) << "fails the 20*20 visible-pixel check";
        // For sizes that pass the checks above, this is stricter than the 400 pixels: 100 by 100
        // already needs 2000 visible ones.
        EXPECT_GE(c.visible / area, 0.2) << "the figure is too faint or thin";
        EXPECT_LE(c.visible / area, 0.85) << "an opaque block, not a figure";
        // Measures the bounding box, so gaps inside the figure do not count against it. A picture
        // 200 wide needs a box of at least 120.
        EXPECT_GE(c.x1 - c.x0 + 1, w * 0.6) << "the figure should fill most of the width";
        EXPECT_GE(c.y1 - c.y0 + 1, h * 0.6) << "the figure should fill most of the height";
        // The fingerprint is 64 pixels at scattered points plus the visible count. The steps 37
        // and 53 wrap round the picture's sides: in a 100 by 100 picture, i = 3 reads (11, 59).
        // Pictures that differ only between these points and have equal counts are taken for the
        // same.
        std::vector<uint32_t> sample;
        for (int i = 0; i < 64; ++i)
            sample.push_back(pixel(s.get(), (i * 37) % w, (i * 53) % h));
        sample.push_back(static_cast<uint32_t>(c.visible));
        EXPECT_TRUE(seen.insert(sample).second) << "the same picture twice";
    }
}

TEST(ArtPictures, MonstersGrowWithTheirMenace) {
    int prev = 0;
    for (const auto& m : kMonsters) {
        Surface s = loadPng("server/pics/monsters/" + m + ".png");
        ASSERT_TRUE(s) << m;
        int side = std::max(cairo_image_surface_get_width(s.get()),
                            cairo_image_surface_get_height(s.get()));
        EXPECT_GE(side, prev) << m << " is smaller than a weaker monster";
        // Updated even after a failure, so each monster is compared with its direct predecessor.
        // Equal sizes pass.
        prev = side;
    }
}

TEST(ArtPictures, SkinArtHasItsSizesAndTransparency) {
    struct Case {
        std::string file;
        // minSide bounds the shorter side and maxSide the longer one. For pictures that are not
        // square the lower bound is capped at 20.
        int minSide, maxSide;
        bool square, clearCorners;
    };
    const std::vector<Case> cases = {
        {"assets-src/skin/block.png", 24, 40, true, true},
        {"assets-src/skin/siteblock.png", 16, 33, true, true},
        {"assets-src/skin/icon_ad.png", 20, 32, true, true},
        {"assets-src/skin/icon_ap.png", 20, 32, true, true},
        {"assets-src/skin/icon_def.png", 20, 32, true, true},
        {"assets-src/skin/icon_dex.png", 20, 32, true, true},
        {"assets-src/skin/icon_hp.png", 20, 32, true, true},
        {"assets/img/icon.png", 64, 64, true, true},
        {"assets/img/icon256.png", 256, 256, true, true},
        {"assets-src/skin/panel.png", 64, 256, true, false},
        {"assets-src/skin/button.png", 30, 160, false, true},
        {"assets-src/skin/button_over.png", 30, 160, false, true},
        {"assets-src/skin/bar_frame.png", 10, 160, false, true},
        {"assets-src/skin/bar_hp.png", 8, 160, false, true},
        {"assets-src/skin/bar_exp.png", 8, 160, false, true},
        {"assets-src/skin/tip.png", 30, 160, false, true},
        {"assets-src/skin/parchment.png", 200, 600, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Surface s = loadPng(c.file);
        ASSERT_TRUE(s) << "not a readable PNG";
        int w = cairo_image_surface_get_width(s.get()), h = cairo_image_surface_get_height(s.get());
        // A button with minSide 30 only needs a shorter side of 20, while the bar with 8 keeps its
        // 8.
        EXPECT_GE(std::min(w, h), c.square ? c.minSide : std::min(c.minSide, 20));
        EXPECT_LE(std::max(w, h), c.maxSide);
        if (c.square) {
            EXPECT_EQ(w, h);
        }
        if (c.clearCorners) {
            EXPECT_TRUE(cornersClear(s.get()));
        }
        // The limit is a whole number that must be exceeded: 160 by 8 gives 128, so 129 visible
        // pixels are needed.
        EXPECT_GT(coverage(s.get()).visible, w * h / 10) << "nearly empty";
    }
}

TEST(ArtPictures, HereMarkIsAnAnimationOfEightToTwelveFrames) {
    int frames = 0;
    int w = 0, h = 0;
    std::set<long> looks;
    // Frames are numbered from 0, and the first one that does not load ends the count, so a gap in
    // the numbers hides the frames after it.
    for (;; ++frames) {
        Surface s = loadPng("assets-src/skin/marker_" + std::to_string(frames) + ".png");
        if (!s)
            break;
        if (frames == 0) {
            w = cairo_image_surface_get_width(s.get());
            h = cairo_image_surface_get_height(s.get());
        }
        EXPECT_EQ(cairo_image_surface_get_width(s.get()), w) << "frame " << frames;
        EXPECT_EQ(cairo_image_surface_get_height(s.get()), h) << "frame " << frames;
        EXPECT_TRUE(cornersClear(s.get()));
        Coverage c = coverage(s.get());
        // Packs the visible count and the top row into one key: 350 pixels starting at row 4 give
        // 350004. Frames that differ only in colour or sideways position share a key.
        looks.insert(c.visible * 1000 + c.y0);
    }
    EXPECT_GE(frames, 8);
    EXPECT_LE(frames, 12);
    // Half is rounded down, so nine frames need at least four different keys.
    EXPECT_GE(looks.size(), static_cast<size_t>(frames / 2)) << "the frames barely change";
}

} // namespace
