#pragma once
// Source-over compositing of premultiplied ARGB32 images, with the rounding of Cairo's pixman:
// every product of two 8-bit values is rounded as (t + 128 + ((t + 128) >> 8)) >> 8, and the
// channels are added with saturation. The renderer composites whole-pixel placements here, where
// pixman's loops are generic; the pixels are the same.
#include "engine/pixel/PixelOps.h"

#include <cstdint>
#include <vector>

namespace engine::pixel {

// Where one row of an image has anything to draw: its pixels outside [begin, end) are all 0
// (they leave what is under them as it is), those in [solidBegin, solidEnd) all have alpha 255
// (source-over copies them). solidBegin == solidEnd when the row has no such run.
struct RowSpan {
    int begin = 0, end = 0;
    int solidBegin = 0, solidEnd = 0;
};

// The spans of every row: the outer zero pixels and the longest run of opaque ones.
std::vector<RowSpan> rowSpans(const View& image);

// Draws `src` over `dst` with its top-left pixel at (x, y) of `dst`, the source's pixels first
// multiplied by `alpha` (255: as they are); parts outside `dst` are skipped. `spans`, when given,
// are `src`'s rows as rowSpans gives them.
void compositeOver(const View& dst, int x, int y, const View& src, std::uint8_t alpha,
                   const RowSpan* spans = nullptr);

} // namespace engine::pixel
