#include "engine/display/BitmapData.h"

#include "engine/display/Bitmap.h"
#include "engine/render/Renderer.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace engine {
namespace {
std::uint32_t premultiply(std::uint32_t argb) {
    std::uint32_t a = argb >> 24;
    if (a == 255) return argb;
    if (a == 0) return 0;
    auto ch = [&](int shift) { return (((argb >> shift) & 0xff) * a + 127) / 255; };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}
std::uint32_t unpremultiply(std::uint32_t p) {
    std::uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    auto ch = [&](int shift) { return std::min<std::uint32_t>(255, (((p >> shift) & 0xff) * 255 + a / 2) / a); };
    return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}
} // namespace

BitmapData::BitmapData(int width, int height, bool transparent, std::uint32_t fillColor)
    : width_(width), height_(height), transparent_(transparent) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw std::invalid_argument("bitmap size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " is out of range 1..16384");
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        throw std::runtime_error("cannot allocate a bitmap of " + std::to_string(width) + "x" +
                                 std::to_string(height));
    }
    if (!transparent) fillColor |= 0xff000000;
    if (fillColor != 0) fillRect(rect(), fillColor);
}

BitmapData::BitmapData(cairo_surface_t* adopt, bool transparent) : transparent_(transparent) {
    if (!adopt || cairo_surface_status(adopt) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(adopt) != CAIRO_FORMAT_ARGB32) {
        if (adopt) cairo_surface_destroy(adopt);
        throw std::invalid_argument("not an ARGB32 image surface");
    }
    surface_ = adopt;
    width_ = cairo_image_surface_get_width(adopt);
    height_ = cairo_image_surface_get_height(adopt);
}

BitmapData::~BitmapData() {
    if (surface_) cairo_surface_destroy(surface_);
}

std::uint32_t* BitmapData::data() {
    if (!surface_) return nullptr;
    cairo_surface_flush(surface_);
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface_));
}

const std::uint32_t* BitmapData::data() const {
    if (!surface_) return nullptr;
    cairo_surface_flush(surface_);
    return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface_));
}

int BitmapData::stride() const {
    return surface_ ? cairo_image_surface_get_stride(surface_) / 4 : 0;
}

std::uint32_t BitmapData::getPixel32(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return unpremultiply(data()[y * stride() + x]);
}

void BitmapData::setPixel32(int x, int y, std::uint32_t argb) {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    if (!transparent_) argb |= 0xff000000;
    data()[y * stride() + x] = premultiply(argb);
    cairo_surface_mark_dirty(surface_);
    changed();
}

void BitmapData::fillRect(const Rectangle& r, std::uint32_t argb) {
    if (!surface_) return;
    Rectangle c = r.pixelAligned().intersection(rect());
    if (c.isEmpty()) return;
    if (!transparent_) argb |= 0xff000000;
    std::uint32_t p = premultiply(argb);
    std::uint32_t* d = data();
    int s = stride();
    for (int y = int(c.y); y < int(c.bottom()); ++y)
        std::fill(d + y * s + int(c.x), d + y * s + int(c.right()), p);
    cairo_surface_mark_dirty(surface_);
    changed();
}

void BitmapData::copyPixels(const BitmapData& source, const Rectangle& sourceRect, Point dest,
                            bool mergeAlpha) {
    if (!surface_ || !source.surface_) return;
    cairo_t* cr = cairo_create(surface_);
    cairo_set_source_surface(cr, source.surface_, dest.x - sourceRect.x, dest.y - sourceRect.y);
    cairo_rectangle(cr, dest.x, dest.y, sourceRect.width, sourceRect.height);
    cairo_set_operator(cr, mergeAlpha ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    cairo_fill(cr);
    cairo_destroy(cr);
    changed();
}

std::shared_ptr<BitmapData> BitmapData::clone() const {
    if (!surface_) throw std::logic_error("clone of a disposed bitmap");
    auto copy = std::make_shared<BitmapData>(width_, height_, transparent_, 0);
    copy->copyPixels(*this, rect(), {0, 0});
    return copy;
}

void BitmapData::dispose() {
    if (!surface_) return;
    changed();
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
}

void BitmapData::draw(const DisplayObject& source, const std::optional<Matrix>& matrix,
                      const std::optional<ColorTransform>& ct, const std::optional<Rectangle>& clip,
                      bool smoothing) {
    if (!surface_) return;
    Renderer::drawInto(*this, source, matrix.value_or(Matrix{}), ct ? &*ct : nullptr,
                       clip ? &*clip : nullptr, smoothing);
    changed();
}

void BitmapData::colorTransform(const Rectangle& r, const ColorTransform& ct) {
    if (!surface_) return;
    Rectangle c = r.pixelAligned().intersection(rect());
    if (c.isEmpty()) return;
    std::uint32_t* d = data();
    int s = stride();
    auto clamp = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0) + 0.5); };
    for (int y = int(c.y); y < int(c.bottom()); ++y) {
        for (int x = int(c.x); x < int(c.right()); ++x) {
            std::uint32_t p = unpremultiply(d[y * s + x]);
            std::uint32_t a = clamp((p >> 24) * ct.alphaMultiplier + ct.alphaOffset);
            std::uint32_t rr = clamp(((p >> 16) & 0xff) * ct.redMultiplier + ct.redOffset);
            std::uint32_t g = clamp(((p >> 8) & 0xff) * ct.greenMultiplier + ct.greenOffset);
            std::uint32_t b = clamp((p & 0xff) * ct.blueMultiplier + ct.blueOffset);
            d[y * s + x] = premultiply((a << 24) | (rr << 16) | (g << 8) | b);
        }
    }
    cairo_surface_mark_dirty(surface_);
    changed();
}

Rectangle BitmapData::opaqueBounds() const {
    if (!surface_) return {};
    const std::uint32_t* d = data();
    int s = stride();
    int l = width_, t = height_, r = -1, b = -1;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (d[y * s + x] >> 24) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    if (r < 0) return {};
    return {double(l), double(t), double(r - l + 1), double(b - t + 1)};
}

void BitmapData::changed() {
    ++revision_;
    auto users = users_; // a redraw request never changes the list, but be safe
    for (Bitmap* b : users) b->pixelsChanged();
}

void BitmapData::savePng(const std::string& path) const {
    if (!surface_) throw std::runtime_error("cannot save a disposed bitmap");
    if (cairo_surface_write_to_png(surface_, path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write PNG: " + path);
}

void BitmapData::attach(Bitmap* b) { users_.push_back(b); }

void BitmapData::detach(Bitmap* b) {
    auto it = std::find(users_.begin(), users_.end(), b);
    if (it != users_.end()) users_.erase(it);
}

} // namespace engine
