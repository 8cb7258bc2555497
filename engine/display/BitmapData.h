#pragma once
// Pixels: a Cairo image surface in premultiplied ARGB32, shared by every Bitmap that shows it.
// Pixel reads and writes take and give straight (not premultiplied) 0xAARRGGBB values.
#include "engine/core/Geometry.h"
#include "engine/pixel/Blend.h"
#include "engine/pixel/CairoPtr.h"
#include "engine/pixel/ColorTransform.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Bitmap;
class DisplayObject;

class BitmapData : public std::enable_shared_from_this<BitmapData> {
public:
    // Throws std::invalid_argument for sizes outside 1..16384.
    BitmapData(int width, int height, bool transparent = true,
               std::uint32_t fillColor = 0xffffffff);
    // Takes over a Cairo ARGB32 image surface (one reference).
    explicit BitmapData(cairo_surface_t* adopt, bool transparent = true);
    ~BitmapData();
    BitmapData(const BitmapData&) = delete;
    BitmapData& operator=(const BitmapData&) = delete;

    static std::shared_ptr<BitmapData> create(int w, int h, bool transparent = true,
                                              std::uint32_t fill = 0xffffffff) {
        return std::make_shared<BitmapData>(w, h, transparent, fill);
    }

    int width() const { return width_; }
    int height() const { return height_; }
    Rectangle rect() const { return {0, 0, double(width_), double(height_)}; }
    bool transparent() const { return transparent_; }
    bool disposed() const { return surface_ == nullptr; }
    cairo_surface_t* surface() const { return surface_.get(); }
    // Raw premultiplied pixels; call changed() after writing through it.
    std::uint32_t* data();
    const std::uint32_t* data() const;
    int stride() const; // in pixels

    std::uint32_t getPixel32(int x, int y) const; // 0 outside
    std::uint32_t getPixel(int x, int y) const { return getPixel32(x, y) & 0xffffff; }
    void setPixel32(int x, int y, std::uint32_t argb);
    void setPixel(int x, int y, std::uint32_t rgb) { setPixel32(x, y, 0xff000000 | rgb); }
    void fillRect(const Rectangle& r, std::uint32_t argb);
    // Copies a rectangle of `source` to `dest` (replacing pixels, or blending with mergeAlpha).
    // The source may be this bitmap, overlapping rectangles included. Parts outside either
    // bitmap are skipped. Coordinates are rounded to whole pixels.
    void copyPixels(const BitmapData& source, const Rectangle& sourceRect, Point dest,
                    bool mergeAlpha = false);
    std::shared_ptr<BitmapData> clone() const;
    // Frees the pixels; the object then reads as 0 everywhere and draws nothing.
    void dispose();
    // Renders a display object (and its subtree) into these pixels, over what is there.
    void draw(const DisplayObject& source, const std::optional<Matrix>& matrix = {},
              const std::optional<ColorTransform>& colorTransform = {},
              const std::optional<Rectangle>& clip = {}, bool smoothing = true);
    // Applies a colour transform to a rectangle of the pixels.
    void colorTransform(const Rectangle& r, const ColorTransform& ct);
    // Bounds of pixels whose alpha is not 0.
    Rectangle opaqueBounds() const;
    // Whether every pixel is fully opaque (always for a non-transparent bitmap; otherwise
    // scanned once per change). Opaque bitmaps are drawn as plain copies.
    bool opaque() const;
    // Each row's outer transparent pixels and opaque run (scanned once per change), so that a
    // whole-pixel draw skips the one and copies the other.
    const std::vector<pixel::RowSpan>& rowSpans() const;
    // While locked, writes do not notify the bitmaps showing these pixels; unlock() notifies
    // them once if anything was written. Locks nest.
    void lock() { ++locks_; }
    void unlock();

    // Tells Cairo the pixels changed and marks every Bitmap showing them for redraw. Called by
    // the writers above; call it after writing through data().
    void changed();
    std::uint64_t revision() const { return revision_; }
    // Writes a PNG; throws std::runtime_error on failure.
    void savePng(const std::string& path) const;

private:
    friend class Bitmap;
    void attach(Bitmap* b);
    void detach(Bitmap* b);
    SurfacePtr surface_;
    int width_ = 0, height_ = 0;
    bool transparent_ = true;
    std::uint64_t revision_ = 1;
    int locks_ = 0;
    bool changedWhileLocked_ = false;
    mutable std::uint64_t opaqueRevision_ = 0;
    mutable bool opaque_ = false;
    mutable std::uint64_t spansRevision_ = 0;
    mutable std::vector<pixel::RowSpan> spans_;
    std::vector<Bitmap*> users_; // non-owning; each Bitmap detaches itself
};

} // namespace engine
