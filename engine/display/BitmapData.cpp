/*
 * Keeps the pixels of a bitmap in a Cairo image and offers reading, filling, copying, colour
 * changes and drawing on them. A writer clips its area to the bitmap, stores premultiplied words
 * straight into the surface memory and ends in changed(). That call raises revision_ and tells the
 * attached Bitmaps to redraw, or leaves a note for unlock() while locks are held. opaque() and
 * rowSpans() keep their last scan along with the revision it was made for, so a write makes them
 * scan again. After dispose() the surface is gone, and the methods test for that before touching
 * pixels.
 */
#include "engine/display/BitmapData.h"

#include "engine/display/Bitmap.h"
#include "engine/display/Renderer.h"
#include "engine/pixel/PixelOps.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace engine {
using pixel::premultiply;
using pixel::unpremultiply;

BitmapData::BitmapData(int width, int height, bool transparent, std::uint32_t fillColor)
    : width_(width), height_(height), transparent_(transparent) {
    // Checked before Cairo is asked for memory, so width_ and height_ of a bitmap made here lie in
    // 1..16384.
    if (width < 1 || height < 1 || width > 16384 || height > 16384)
        throw std::invalid_argument("bitmap size " + std::to_string(width) + "x" +
                                    std::to_string(height) + " is out of range 1..16384");
    SurfacePtr made(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(made.get()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot allocate a bitmap of " + std::to_string(width) + "x" +
                                 std::to_string(height));
    surface_ = std::move(made);
    // An opaque bitmap has alpha 255 in its fill whatever the caller passed: 0x00336699 becomes
    // 0xff336699.
    if (!transparent)
        fillColor |= 0xff000000;
    // Cairo hands out a new image already cleared to 0, so only another colour needs a fill.
    if (fillColor != 0)
        fillRect(rect(), fillColor);
}

BitmapData::BitmapData(cairo_surface_t* adopt, bool transparent) : transparent_(transparent) {
    // Ownership is taken before the checks, so the surface is released even when the constructor
    // throws.
    SurfacePtr taken(adopt);
    if (!adopt || cairo_surface_status(adopt) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(adopt) != CAIRO_FORMAT_ARGB32)
        throw std::invalid_argument("not an ARGB32 image surface");
    width_ = cairo_image_surface_get_width(adopt);
    height_ = cairo_image_surface_get_height(adopt);
    surface_ = std::move(taken);
}

BitmapData::~BitmapData() = default;

std::uint32_t* BitmapData::data() {
    if (!surface_)
        return nullptr;
    // Cairo may still hold drawing it has not finished; the flush brings it into memory before the
    // pixels are touched directly.
    cairo_surface_flush(surface_.get());
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface_.get()));
}

const std::uint32_t* BitmapData::data() const {
    if (!surface_)
        return nullptr;
    cairo_surface_flush(surface_.get());
    return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface_.get()));
}

int BitmapData::stride() const {
    // Cairo counts the stride in bytes, and a pixel has 4. Rows must be stepped by this value, not
    // by width_, since a row may be padded.
    return surface_ ? cairo_image_surface_get_stride(surface_.get()) / 4 : 0;
}

std::uint32_t BitmapData::getPixel32(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return unpremultiply(data()[y * stride() + x]);
}

void BitmapData::setPixel32(int x, int y, std::uint32_t argb) {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    // Forced before premultiplying, so on an opaque bitmap the colour is stored at full strength
    // whatever alpha was given.
    if (!transparent_)
        argb |= 0xff000000;
    data()[y * stride() + x] = premultiply(argb);
    cairo_surface_mark_dirty(surface_.get());
    changed();
}

void BitmapData::fillRect(const Rectangle& r, std::uint32_t argb) {
    if (!surface_)
        return;
    // Cut to the bitmap here, so the row loop below needs no bounds checks of its own.
    Rectangle c = r.pixelAligned().intersection(rect());
    if (c.isEmpty())
        return;
    if (!transparent_)
        argb |= 0xff000000;
    // Converted once for the whole area, as the surface holds premultiplied words: 0x80ff0000 is
    // stored as 0x80800000.
    std::uint32_t p = premultiply(argb);
    std::uint32_t* d = data();
    int s = stride();
    for (int y = int(c.y); y < int(c.bottom()); ++y)
        std::fill(d + y * s + int(c.x), d + y * s + int(c.right()), p);
    cairo_surface_mark_dirty(surface_.get());
    changed();
}

void BitmapData::copyPixels(const BitmapData& source, const Rectangle& sourceRect, Point dest,
                            bool mergeAlpha) {
    if (!surface_ || !source.surface_)
        return;
    // A NaN would pass through the clamp below unchanged and has no defined whole number, so such
    // a call copies nothing.
    for (double v :
         {sourceRect.x, sourceRect.y, sourceRect.width, sourceRect.height, dest.x, dest.y})
        if (std::isnan(v))
            return;
    // Far beyond any bitmap either way: clamped first, so the clipping below cannot overflow.
    auto whole = [](double v) {
        // 2^40 lies far outside a bitmap yet leaves ample room in 64 bits for the sums and
        // differences of the clipping.
        constexpr double kFar = double(1LL << 40);
        return static_cast<long long>(std::llround(std::clamp(v, -kFar, kFar)));
    };
    long long sx = whole(sourceRect.x), sy = whole(sourceRect.y);
    long long w = whole(sourceRect.width), h = whole(sourceRect.height);
    long long dx = whole(dest.x), dy = whole(dest.y);
    // Clip to the source, then to this bitmap, moving the other side along.
    if (sx < 0) {
        // A start left of the source moves the target along by the same amount: sx = -3, w = 10,
        // dx = 5 becomes sx = 0, w = 7, dx = 8.
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0) {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    w = std::min(w, source.width_ - sx);
    h = std::min(h, source.height_ - sy);
    // The same the other way round: dx = -4, sx = 0, w = 10 becomes dx = 0, sx = 4, w = 6. What sx
    // gains w loses, so the end of the source range, already clipped, does not move.
    if (dx < 0) {
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    w = std::min(w, width_ - dx);
    h = std::min(h, height_ - dy);
    // Also catches negative sizes and rectangles that lie wholly outside either bitmap, before a
    // size is cast to unsigned.
    if (w <= 0 || h <= 0)
        return;
    const std::uint32_t* src = source.data();
    int ss = source.stride();
    std::vector<std::uint32_t> copy;
    if (&source == this) {
        // Overlapping copies within one bitmap read from a snapshot of the source rectangle.
        copy.resize(std::size_t(w * h));
        for (long long y = 0; y < h; ++y)
            std::memcpy(copy.data() + y * w, src + (sy + y) * ss + sx, std::size_t(w) * 4);
        // The snapshot is packed without row padding and starts at the rectangle's corner, so the
        // loop below works on it unchanged.
        src = copy.data();
        ss = int(w);
        sx = sy = 0;
    }
    std::uint32_t* d = data();
    int ds = stride();
    for (long long y = 0; y < h; ++y) {
        const std::uint32_t* in = src + (sy + y) * ss + sx;
        std::uint32_t* out = d + (dy + y) * ds + dx;
        // Both sides hold premultiplied words, so replacing pixels in a transparent bitmap is a
        // plain copy of each row.
        if (!mergeAlpha && transparent_) {
            std::memcpy(out, in, std::size_t(w) * 4);
            continue;
        }
        for (long long x = 0; x < w; ++x) {
            std::uint32_t p = in[x];
            // The colour has to be brought back to full strength before the alpha is dropped:
            // half-transparent red 0x80800000 becomes 0xffff0000, not a dark red.
            if (!mergeAlpha) {
                out[x] = unpremultiply(p) | 0xff000000; // an opaque bitmap drops the alpha
                continue;
            }
            // Source-over on premultiplied channels: source + target * (255 - source alpha) / 255,
            // rounded. 0x80800000 over white 0xffffffff has k = 127 and gives 0xffff7f7f. Alpha
            // goes through the same sum, so an opaque target stays opaque.
            std::uint32_t k = 255 - (p >> 24), q = out[x], r = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                std::uint32_t c = ((p >> shift) & 0xff) + ((((q >> shift) & 0xff) * k + 127) / 255);
                // The cap stops a sum above 255 from spilling into the next channel.
                r |= std::min<std::uint32_t>(c, 255) << shift;
            }
            out[x] = r;
        }
    }
    cairo_surface_mark_dirty(surface_.get());
    // One call for the whole copy, so the attached Bitmaps are told once and not per pixel.
    changed();
}

// The copy has its own pixels and starts with no attached Bitmaps, no locks and no kept scans,
// which is why it needs no changed() after the rows are written.
std::shared_ptr<BitmapData> BitmapData::clone() const {
    if (!surface_)
        throw std::logic_error("clone of a disposed bitmap");
    auto copy = std::make_shared<BitmapData>(width_, height_, transparent_, 0);
    const std::uint32_t* s = data();
    std::uint32_t* d = copy->data();
    // Row by row, each side with its own stride, so the two surfaces need not have the same
    // padding.
    for (int y = 0; y < height_; ++y)
        std::memcpy(d + y * copy->stride(), s + y * stride(), std::size_t(width_) * 4);
    cairo_surface_mark_dirty(copy->surface_.get());
    return copy;
}

void BitmapData::dispose() {
    if (!surface_)
        return;
    // Called while the surface still exists: a Bitmap reports empty bounds once it is gone, and
    // the area it covered could no longer be marked for redraw.
    changed();
    surface_.reset();
}

void BitmapData::draw(const DisplayObject& source, const std::optional<Matrix>& matrix,
                      const std::optional<ColorTransform>& ct, const std::optional<Rectangle>& clip,
                      bool smoothing) {
    if (!surface_)
        return;
    // Options left out are passed on as null pointers, and a missing matrix as a default one. The
    // pointers refer to the caller's arguments and hold for this call.
    Renderer::drawInto(*this, source, matrix.value_or(Matrix{}), ct ? &*ct : nullptr,
                       clip ? &*clip : nullptr, smoothing);
    changed();
}

void BitmapData::colorTransform(const Rectangle& r, const ColorTransform& ct) {
    if (!surface_)
        return;
    Rectangle c = r.pixelAligned().intersection(rect());
    if (c.isEmpty())
        return;
    std::uint32_t* d = data();
    int s = stride();
    // A window onto the clipped rectangle: it starts at its top-left pixel but keeps the stride of
    // the full bitmap, so row(y) lands in the right place.
    pixel::View v{d + int(c.y) * s + int(c.x), int(c.width), int(c.height), s};
    pixel::applyColorTransform(v, ct, true);
    // A colour transform can change alpha, so the pixels of an opaque bitmap get 255 back.
    if (!transparent_)
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x)
                v.row(y)[x] |= 0xff000000;
    cairo_surface_mark_dirty(surface_.get());
    changed();
}

bool BitmapData::opaque() const {
    if (!surface_)
        return false;
    if (!transparent_)
        return true;
    // opaqueRevision_ starts at 0 and revision_ at 1, so the first call scans. Later calls reuse
    // the answer until changed() raises the revision.
    if (opaqueRevision_ != revision_) {
        opaqueRevision_ = revision_;
        opaque_ = true;
        const std::uint32_t* d = data();
        int s = stride();
        for (int y = 0; y < height_ && opaque_; ++y)
            for (int x = 0; x < width_; ++x)
                if ((d[y * s + x] >> 24) != 0xff) {
                    opaque_ = false;
                    break;
                }
    }
    return opaque_;
}

// The reference is to a member that a later call overwrites once the pixels have changed, so
// callers should use it at once and not keep it.
const std::vector<pixel::RowSpan>& BitmapData::rowSpans() const {
    if (!surface_) {
        spans_.clear();
        return spans_;
    }
    if (spansRevision_ != revision_) {
        spansRevision_ = revision_;
        spans_ = pixel::rowSpans({const_cast<std::uint32_t*>(data()), width_, height_, stride()});
    }
    return spans_;
}

// With two locks held, the first unlock() only counts down and the second notifies. A call with no
// lock held is ignored, so the count cannot go below 0.
void BitmapData::unlock() {
    if (locks_ == 0)
        return;
    if (--locks_ == 0 && changedWhileLocked_) {
        // Cleared before notifying, so the next round of locking starts without an old note.
        changedWhileLocked_ = false;
        changed();
    }
}

Rectangle BitmapData::opaqueBounds() const {
    if (!surface_)
        return {};
    const std::uint32_t* d = data();
    int s = stride();
    // The limits start inside out, so the first pixel found sets all four. If r is still -1 after
    // the scan, there was none.
    int l = width_, t = height_, r = -1, b = -1;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (d[y * s + x] >> 24) {
                l = std::min(l, x);
                r = std::max(r, x);
                t = std::min(t, y);
                b = std::max(b, y);
            }
    if (r < 0)
        return {};
    // The right and bottom limits are inclusive, hence the + 1: columns 3 to 5 give a width of 3.
    return {double(l), double(t), double(r - l + 1), double(b - t + 1)};
}

void BitmapData::changed() {
    // Cairo must learn of writes through data(): it skips drawing from images it thinks clear.
    if (surface_)
        cairo_surface_mark_dirty(surface_.get());
    // Raised even while locked, so opaque() and rowSpans() see writes at once; only the
    // notification waits.
    ++revision_;
    if (locks_ > 0) {
        changedWhileLocked_ = true;
        return;
    }
    // By index, without a copy: every pixel write comes here. A redraw request does not change
    // the list, and the bound is read again on each step should it ever do so.
    for (std::size_t i = 0; i < users_.size(); ++i)
        users_[i]->pixelsChanged();
}

void BitmapData::savePng(const std::string& path) const {
    if (!surface_)
        throw std::runtime_error("cannot save a disposed bitmap");
    // The PNG writer of Cairo converts premultiplied pixels itself, so the surface goes in as it
    // is.
    if (cairo_surface_write_to_png(surface_.get(), path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write PNG: " + path);
}

// Bitmap pairs each attach with a detach when it changes its data or is destroyed, so these plain
// pointers do not outlive their objects.
void BitmapData::attach(Bitmap* b) {
    users_.push_back(b);
}

void BitmapData::detach(Bitmap* b) {
    auto it = std::find(users_.begin(), users_.end(), b);
    if (it != users_.end())
        users_.erase(it);
}

} // namespace engine
