#pragma once
// Whole-pixel source-over of an image into the image a Cairo context draws on, written straight
// into its pixels (engine/pixel/Blend) instead of through Cairo's generic compositing: the same
// pixels, several times sooner for the pictures and filter images of a frame.
#include "engine/pixel/Blend.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace engine {

// Draws `image` (ARGB32) with its top-left pixel at (x, y) of cr's space without its
// transformation, times `alpha`, within cr's clip. Returns false, having drawn nothing, where
// Cairo must do it: another operator than OVER, a group pushed, a target that is not an ARGB32
// image, a clip that is not whole-pixel rectangles, or a position off the pixel grid.
bool compositeDirect(cairo_t* cr, cairo_surface_t* image, double x, double y, double alpha,
                     const pixel::RowSpan* spans = nullptr);

} // namespace engine
