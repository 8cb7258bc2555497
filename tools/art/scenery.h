// Landscape painting kit: sky, clouds, mountain ranges, ground, water, trees, rocks, buildings.
// Everything a scene draws goes through these, so all maps share one painterly hand.
#pragma once

#include "paint.h"

#include <vector>

namespace art {

struct Sky {
    Rgb top, mid, horizon;
};
void paintSky(cairo_t* cr, int w, double horizonY, const Sky& s);
void paintGlow(cairo_t* cr, double x, double y, double r, Rgb c, double a);
void paintStars(cairo_surface_t* s, uint32_t seed, double maxY, int count);
// Soft noise clouds over the band [y0, y1), lit from above.
void paintClouds(cairo_surface_t* s, uint32_t seed, double y0, double y1, Rgb lit, Rgb shadow,
                 double cover, double scale);

struct Range {
    double base;     // y of the range's foot
    double height;   // height of its crests above the foot
    double freq;     // crests per pixel
    double sharp;    // 0 rolling hills .. 1 jagged peaks
    Rgb lit, shadow; // sunny and shaded flanks
    Rgb haze;        // colour the range fades into
    double hazeAmt;  // 0 clear .. 1 fully hazed
    double snow;     // 0 none .. 1 capped peaks
    double lightDir; // +1 light from the left, -1 from the right
    uint32_t seed;
};
// Paints a range of mountains, hills or dunes; returns the crest height per column.
std::vector<double> paintRange(cairo_surface_t* s, const Range& r);

struct Ground {
    double top;       // y of the far edge (horizon of the ground)
    Rgb nearA, nearB; // near colours mixed by noise
    Rgb far;          // colour at the far edge
    double patch;     // noise scale of patches
    uint32_t seed;
};
void paintGround(cairo_surface_t* s, const Ground& g);

// Mirrors the picture above y0 into the band below it, rippled and tinted like water.
void paintWater(cairo_surface_t* s, double y0, double y1, Rgb tint, double tintAmt, uint32_t seed);

void paintPine(cairo_t* cr, double x, double baseY, double h, Rgb dark, Rgb light, Rng& rng,
               double snow = 0);
void paintTree(cairo_t* cr, double x, double baseY, double size, Rgb dark, Rgb light, Rng& rng);
void paintBlob(cairo_t* cr, double x, double y, double r, Rgb dark, Rgb light);
void paintBush(cairo_t* cr, double x, double y, double size, Rgb dark, Rgb light, Rng& rng);
void paintRock(cairo_t* cr, double x, double y, double size, Rgb dark, Rgb light, Rng& rng);
void paintGrass(cairo_t* cr, double x, double y, double size, Rgb c, Rng& rng);
void paintFlowers(cairo_t* cr, double x, double y, double spread, int n, Rng& rng);
void paintShadow(cairo_t* cr, double x, double y, double rx, double ry, double a);
void paintHouse(cairo_t* cr, double x, double baseY, double w, double h, Rgb wall, Rgb roof,
                bool litWindows, Rng& rng);
void paintTower(cairo_t* cr, double x, double baseY, double w, double h, Rgb wall, Rgb roof,
                bool litWindows);
void paintColumn(cairo_t* cr, double x, double baseY, double w, double h, Rgb stone, bool broken,
                 Rng& rng);
void paintFog(cairo_t* cr, int w, double y, double thick, Rgb c, double a);
void paintRays(cairo_t* cr, double x, double y, int w, int h, Rgb c, double a, Rng& rng);

// True when (x, y) lies in the free stage of a map, where portraits stand.
bool inStage(double x, double y, int w, int h);

} // namespace art
