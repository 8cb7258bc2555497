// Shared drawing kit of the picture generators: a seeded random source, value noise, Cairo
// handles with deleters, colours, and writers for PNG and JPEG files.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace art {

// Small, fast and fully reproducible generator (xorshift64*), so that the same seed always
// paints the same picture on every machine.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) { next(); }
    uint64_t next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 2685821657736338717ull;
    }
    double uni() { return (next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double range(double a, double b) { return a + (b - a) * uni(); }
    int irange(int a, int b) { return a + static_cast<int>(uni() * (b - a + 1)); } // [a, b]
    bool chance(double p) { return uni() < p; }

private:
    uint64_t s_;
};

// Lattice value noise with smooth interpolation and fractal sums; seeded by a hash.
class Noise {
public:
    explicit Noise(uint32_t seed) : seed_(seed) {}
    double at(double x, double y) const; // [-1, 1]
    double fbm(double x, double y, int octaves, double gain = 0.5) const;
    double ridge(double x, double y, int octaves) const; // [0, 1], sharp crests

private:
    double lattice(int x, int y) const;
    uint32_t seed_;
};

struct Rgb {
    double r, g, b;
};
Rgb hex(uint32_t rgb);
Rgb mix(Rgb a, Rgb b, double t);
Rgb shade(Rgb c, double f); // f < 1 darker, f > 1 lighter (towards white)
inline double clamp01(double v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline double smooth(double e0, double e1, double x) {
    double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

struct SurfaceDel {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoDel {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct PatternDel {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDel>;
using Ctx = std::unique_ptr<cairo_t, CairoDel>;
using Pattern = std::unique_ptr<cairo_pattern_t, PatternDel>;

Surface makeSurface(int w, int h);
Ctx makeCtx(const Surface& s);
Pattern linear(double x0, double y0, double x1, double y1);
Pattern radial(double cx, double cy, double r0, double r1);
void stop(const Pattern& p, double at, Rgb c, double a = 1.0);
void source(cairo_t* cr, Rgb c, double a = 1.0);

// Pixel access to an ARGB32 surface (premultiplied); callers flush/mark dirty around use.
struct Pixels {
    explicit Pixels(cairo_surface_t* s);
    ~Pixels();
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    uint32_t* row(int y) { return reinterpret_cast<uint32_t*>(data + y * stride); }
    void put(int x, int y, Rgb c, double a = 1.0);
    void blend(int x, int y, Rgb c, double a); // paint c over the pixel with opacity a
    Rgb get(int x, int y);
    cairo_surface_t* surf;
    unsigned char* data;
    int w, h, stride;
};

// Darkens the edges of a whole picture.
void vignette(cairo_t* cr, int w, int h, double strength);
// Adds fine grain and a painterly colour wobble to every pixel.
void grain(cairo_surface_t* s, uint32_t seed, double amount);

void writePng(const Surface& s, const std::string& path);
// Reads a picture file (PNG or JPEG, told apart by their signatures); throws with the reason.
Surface readPicture(const std::string& path);
void writeJpeg(const Surface& s, const std::string& path, int quality);
// Makes the folders of a file path.
void ensureDir(const std::string& path);

} // namespace art
