#pragma once
// Pixel loops over premultiplied ARGB32 memory shared by filters, colour transforms and bitmaps.
// They work on whole rows with integer math and never allocate per pixel.
#include "engine/pixel/ColorTransform.h"

#include <cstddef>
#include <cstdint>

namespace engine::pixel {

// A rectangle of pixels: `stride` is in pixels.
struct View {
    std::uint32_t* data = nullptr;
    int width = 0, height = 0, stride = 0;
    std::uint32_t* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
};

std::uint32_t premultiply(std::uint32_t argb);
std::uint32_t unpremultiply(std::uint32_t premultiplied);

// Applies a colour transform. Fully transparent pixels stay transparent unless
// `transparentToo` (BitmapData::colorTransform: an alpha offset shows them).
void applyColorTransform(const View& v, const ColorTransform& ct, bool transparentToo = false);
// Applies a 4x5 colour matrix (rows R, G, B, A; columns R, G, B, A, offset in 0..255) to the
// straight colours of every pixel, transparent ones included.
void applyColorMatrix(const View& v, const double (&m)[20]);
// Box-blurs an 8-bit plane (rows of `width` bytes) `passes` times with windows of 2*rx+1 by
// 2*ry+1 samples. Samples outside the plane read as `edge`.
void boxBlurPlane(std::uint8_t* plane, int width, int height, int rx, int ry, int passes,
                  std::uint8_t edge);
// Box-blurs all four premultiplied channels (transparent outside).
void boxBlurArgb(const View& v, int rx, int ry, int passes);

} // namespace engine::pixel
