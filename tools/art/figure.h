// Inking helpers for figures: every shape is filled with a lit gradient and outlined in a dark
// line, the look of a hand-inked game sprite.
#pragma once

#include "paint.h"

namespace art {

extern const Rgb kInk; // outline colour

// Fills the current path with a gradient lit from the upper left, then outlines it.
void ink(cairo_t* cr, Rgb base, double line = 3.0, double light = 1.0);
// Fills the current path flat (no gradient), then outlines it.
void inkFlat(cairo_t* cr, Rgb base, double line = 3.0);
// A soft glow disc that does not count as part of the figure's opaque body.
void glow(cairo_t* cr, double x, double y, double r, Rgb c, double a);
// Ellipse path.
void ellipse(cairo_t* cr, double x, double y, double rx, double ry);
// Rounded-capsule path between two points.
void capsule(cairo_t* cr, double x0, double y0, double x1, double y1, double r);
// A cartoon eye: white, iris, pupil and glint; glowing eyes leave out the white.
void eye(cairo_t* cr, double x, double y, double r, Rgb iris, bool glowing = false);
// A faint ground shadow under a figure, kept below the portrait check's opacity threshold.
void footShadow(cairo_t* cr, double x, double y, double rx, double ry);

} // namespace art
