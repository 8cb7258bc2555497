/*
 * Builds and retouches pictures held in Cairo image surfaces, and moves them to and from PNG and
 * JPEG files. Seeded value noise, colour arithmetic and gradient helpers supply the ingredients;
 * drawing goes through Cairo contexts, while per-pixel work goes through Pixels, which reads and
 * writes the surface memory directly. Both routes share the same 32-bit premultiplied pixels, so
 * Pixels flushes Cairo on entry and marks the surface dirty on exit. Failures to create, open or
 * write a picture are thrown as runtime_error.
 */
#include "paint.h"

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <jpeglib.h>
#include <stdexcept>
#include <vector>

namespace art {

namespace {
// Unsigned arithmetic wraps around, so negative coordinates hash as well as positive ones and the
// same x, y and seed give the same value on every run.
uint32_t hash2(int x, int y, uint32_t seed) {
    uint32_t h =
        seed ^ (static_cast<uint32_t>(x) * 374761393u) ^ (static_cast<uint32_t>(y) * 668265263u);
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
// Eases 0..1 with zero slope at both ends, so neighbouring noise cells join without visible
// creases: 0.25 gives about 0.10, 0.5 gives 0.5.
double fade(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}
} // namespace

// Keeps the low 24 bits of the hash and maps them to about -1..1.
double Noise::lattice(int x, int y) const {
    return (hash2(x, y, seed_) & 0xFFFFFF) / double(0x7FFFFF) - 1.0;
}

double Noise::at(double x, double y) const {
    // floor, not a plain cast, keeps cells even across zero: x = -0.25 falls in cell -1 with
    // fraction 0.75, where a cast would pick cell 0.
    int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    double fx = fade(x - xi), fy = fade(y - yi);
    double a = lattice(xi, yi), b = lattice(xi + 1, yi);
    double c = lattice(xi, yi + 1), d = lattice(xi + 1, yi + 1);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Sums octaves of rising frequency and falling weight, then divides by the total weight to stay in
// the range of at(). Three octaves at gain 0.5 weigh 1, 0.5 and 0.25, so norm is 1.75. Needs at
// least one octave, or the division is 0/0.
double Noise::fbm(double x, double y, int octaves, double gain) const {
    double sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // The shift per octave keeps the lattices from all lining up at the origin.
        sum += amp * at(x + i * 17.31, y - i * 9.17);
        norm += amp;
        amp *= gain;
        x *= 2.03;
        y *= 2.03;
    }
    return sum / norm;
}

// Folding the noise at zero turns its zero crossings into crests of height 1, and squaring narrows
// them: noise 0 gives 1, noise 0.5 gives only 0.25.
double Noise::ridge(double x, double y, int octaves) const {
    double sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        double v = 1.0 - std::fabs(at(x + i * 5.7, y + i * 3.3));
        sum += amp * v * v;
        norm += amp;
        amp *= 0.5;
        x *= 2.0;
        y *= 2.0;
    }
    return sum / norm;
}

Rgb hex(uint32_t rgb) {
    return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
}
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// Up to 1 the factor darkens towards black; above 1 the excess is the share of white mixed in, so
// 1.25 takes a channel of 0.5 to 0.625 and 2 or more is pure white.
Rgb shade(Rgb c, double f) {
    if (f <= 1)
        return {c.r * f, c.g * f, c.b * f};
    return mix(c, {1, 1, 1}, clamp01(f - 1));
}

Surface makeSurface(int w, int h) {
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    // Cairo reports failure through an error surface instead of a null pointer, so the status has
    // to be asked for.
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot make a picture surface");
    return s;
}
Ctx makeCtx(const Surface& s) {
    return Ctx(cairo_create(s.get()));
}
Pattern linear(double x0, double y0, double x1, double y1) {
    return Pattern(cairo_pattern_create_linear(x0, y0, x1, y1));
}
Pattern radial(double cx, double cy, double r0, double r1) {
    return Pattern(cairo_pattern_create_radial(cx, cy, r0, cx, cy, r1));
}
void stop(const Pattern& p, double at, Rgb c, double a) {
    cairo_pattern_add_color_stop_rgba(p.get(), at, c.r, c.g, c.b, a);
}
void source(cairo_t* cr, Rgb c, double a) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

Pixels::Pixels(cairo_surface_t* s)
    : surf(s), data(nullptr), w(cairo_image_surface_get_width(s)),
      h(cairo_image_surface_get_height(s)), stride(cairo_image_surface_get_stride(s)) {
    // Pending Cairo drawing must reach memory before the pointer is taken. Don't draw on the
    // surface through Cairo while a Pixels on it is alive, and keep the surface alive longer than
    // the Pixels.
    cairo_surface_flush(s);
    data = cairo_image_surface_get_data(s);
}
Pixels::~Pixels() {
    cairo_surface_mark_dirty(surf);
}

// Stores colour premultiplied by alpha, as ARGB32 expects: pure red at alpha 0.5 becomes
// 0x80800000. get() divides the alpha out again. Neither checks x and y, so callers stay inside
// the picture.
void Pixels::put(int x, int y, Rgb c, double a) {
    auto q = [](double v) { return static_cast<uint32_t>(clamp01(v) * 255.0 + 0.5); };
    uint32_t A = q(a);
    row(y)[x] = (A << 24) | (q(c.r * a) << 16) | (q(c.g * a) << 8) | q(c.b * a);
}
Rgb Pixels::get(int x, int y) {
    uint32_t p = row(y)[x];
    double a = (p >> 24) / 255.0;
    // A clear pixel has no colour to recover, and dividing by its alpha would be a division by
    // zero.
    if (a <= 0)
        return {0, 0, 0};
    return {((p >> 16) & 255) / 255.0 / a, ((p >> 8) & 255) / 255.0 / a, (p & 255) / 255.0 / a};
}
void Pixels::blend(int x, int y, Rgb c, double a) {
    if (x < 0 || y < 0 || x >= w || y >= h || a <= 0)
        return;
    // The result is written fully opaque, so blending onto a clear pixel mixes with black.
    put(x, y, mix(get(x, y), c, clamp01(a)), 1.0);
}

void vignette(cairo_t* cr, int w, int h, double strength) {
    // Half the diagonal, so r reaches the corners. At 800x600 r is 500: clear out to 225, full
    // strength at 525, and a corner gets about 92% of it.
    double r = std::hypot(w, h) / 2;
    auto p = radial(w / 2.0, h / 2.0, r * 0.45, r * 1.05);
    stop(p, 0, {0, 0, 0}, 0);
    stop(p, 1, {0.02, 0.01, 0.03}, strength);
    cairo_set_source(cr, p.get());
    cairo_paint(cr);
}

void grain(cairo_surface_t* s, uint32_t seed, double amount) {
    Pixels px(s);
    Noise n(seed);
    Rng rng(seed);
    for (int y = 0; y < px.h; ++y) {
        uint32_t* row = px.row(y);
        for (int x = 0; x < px.w; ++x) {
            uint32_t p = row[x];
            int a = p >> 24;
            if (a == 0)
                continue;
            // Slow blotches about 50 pixels across, strongest in red and weakest in blue through
            // k, while g below is one value shared by the three channels.
            double wob = n.fbm(x * 0.02, y * 0.02, 3) * amount * 0.6;
            double g = (rng.uni() - 0.5) * amount;
            auto ch = [&](int sh, double k) {
                int v = (p >> sh) & 255;
                // Grain is scaled by alpha because the channels are premultiplied: g = 0.05 adds
                // 12.75 levels to an opaque pixel but 6.4 at alpha 128.
                double nv = v * (1.0 + wob * k) + g * 255 * (a / 255.0);
                if (nv < 0)
                    nv = 0;
                // A premultiplied channel may not exceed its alpha.
                if (nv > a)
                    nv = a;
                return static_cast<uint32_t>(nv + 0.5) << sh;
            };
            row[x] = (p & 0xFF000000u) | ch(16, 1.0) | ch(8, 0.8) | ch(0, 0.6);
        }
    }
}

void ensureDir(const std::string& path) {
    auto dir = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent, which leaves nothing to create.
    if (!dir.empty())
        std::filesystem::create_directories(dir);
}

void writePng(const Surface& s, const std::string& path) {
    ensureDir(path);
    if (cairo_surface_write_to_png(s.get(), path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path);
}

namespace {
struct FileDel {
    // unique_ptr skips the deleter for a null pointer, so a failed fopen never reaches fclose.
    void operator()(FILE* f) const { std::fclose(f); }
};
} // namespace

void writeJpeg(const Surface& s, const std::string& path, int quality) {
    ensureDir(path);
    cairo_surface_flush(s.get());
    int w = cairo_image_surface_get_width(s.get()), h = cairo_image_surface_get_height(s.get());
    int stride = cairo_image_surface_get_stride(s.get());
    const unsigned char* data = cairo_image_surface_get_data(s.get());
    std::unique_ptr<FILE, FileDel> f(std::fopen(path.c_str(), "wb"));
    if (!f)
        throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f.get());
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Defaults depend on in_color_space, so that is set first; they also overwrite quality and
    // coding options, so those follow.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    c.optimize_coding = TRUE;
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> line(static_cast<size_t>(w) * 3);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (c.next_scanline < c.image_height) {
        const auto* src = reinterpret_cast<const uint32_t*>(data + c.next_scanline * stride);
        for (int x = 0; x < w; ++x) {
            uint32_t p = src[x]; // opaque pictures: premultiplied equals straight
            line[x * 3] = (p >> 16) & 255;
            line[x * 3 + 1] = (p >> 8) & 255;
            line[x * 3 + 2] = p & 255;
        }
        JSAMPROW rows[1] = {line.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    // Flushes the remaining data to the file, so it must run before f closes at the end of the
    // function.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
}

namespace {
// mgr must stay the first member: libjpeg only knows its address, and onJpegError casts that back
// to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};
// libjpeg requires error_exit not to return, and its default ends the process. The text is saved
// first, since the jump abandons the failing call.
void onJpegError(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegError*>(c->err);
    c->err->format_message(c, e->message);
    std::longjmp(e->jump, 1);
}
} // namespace

Surface readPicture(const std::string& path) {
    std::unique_ptr<FILE, FileDel> f(std::fopen(path.c_str(), "rb"));
    if (!f)
        throw std::runtime_error("cannot open " + path);
    // The type is judged by the leading bytes, not the file extension. The rewind then lets the
    // JPEG decoder start from the first byte.
    unsigned char sig[4] = {0, 0, 0, 0};
    size_t got = std::fread(sig, 1, 4, f.get());
    std::rewind(f.get());
    if (got == 4 && sig[0] == 0x89 && sig[1] == 'P') {
        Surface s(cairo_image_surface_create_from_png(path.c_str()));
        if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error("not a readable PNG: " + path);
        return s;
    }
    if (got < 2 || sig[0] != 0xFF || sig[1] != 0xD8)
        throw std::runtime_error("not a PNG or JPEG: " + path);
    // everything with a destructor is made before the jump point, so a jump skips none
    Surface s;
    std::vector<unsigned char> line;
    jpeg_decompress_struct d{};
    JpegError err{};
    d.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onJpegError;
    jpeg_create_decompress(&d);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        throw std::runtime_error("broken JPEG " + path + ": " + err.message);
    }
    jpeg_stdio_src(&d, f.get());
    jpeg_read_header(&d, TRUE);
    // Reading the header picks a default output space, so the override comes after it and before
    // decompression starts. RGB also makes grey files yield the three bytes per pixel that line is
    // sized for.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    s = makeSurface(static_cast<int>(d.output_width), static_cast<int>(d.output_height));
    line.resize(d.output_width * 3);
    {
        Pixels px(s.get());
        while (d.output_scanline < d.output_height) {
            int y = static_cast<int>(d.output_scanline);
            JSAMPROW rows[1] = {line.data()};
            jpeg_read_scanlines(&d, rows, 1);
            uint32_t* row = px.row(y);
            for (unsigned x = 0; x < d.output_width; ++x)
                row[x] =
                    0xFF000000u | (line[x * 3] << 16) | (line[x * 3 + 1] << 8) | line[x * 3 + 2];
        }
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return s;
}

} // namespace art
