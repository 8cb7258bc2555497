/*
 * Draws an ARGB32 image over a Cairo image target by writing the target's memory directly. All
 * reasons to decline are checked before the first pixel is written, so after a false return the
 * caller can still draw the same thing through Cairo, as Bitmap::paint does. Otherwise each
 * rectangle of the clip becomes a window onto the target, pixel::compositeOver fills it, and Cairo
 * is told which area changed.
 */
#include "engine/display/DirectComposite.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace engine {
namespace {
// The limit of 1e8 keeps the later sums of position and offset within an int. NaN and infinity
// fail too.
bool whole(double v) {
    return std::isfinite(v) && v == std::floor(v) && std::abs(v) < 1e8;
}

pixel::View viewOf(cairo_surface_t* s) {
    return {reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s)),
            cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
            cairo_image_surface_get_stride(s) / 4};
}

bool argbImage(cairo_surface_t* s) {
    return cairo_surface_get_type(s) == CAIRO_SURFACE_TYPE_IMAGE &&
           cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32 &&
           cairo_image_surface_get_data(s) != nullptr;
}

struct RectangleListDeleter {
    void operator()(cairo_rectangle_list_t* l) const { cairo_rectangle_list_destroy(l); }
};
} // namespace

bool compositeDirect(cairo_t* cr, cairo_surface_t* image, double x, double y, double alpha,
                     const pixel::RowSpan* spans) {
    // Written this way round so that NaN also counts as nothing to draw, which is reported as
    // done.
    if (!(alpha > 0))
        return true;
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || cairo_get_group_target(cr) != target ||
        !argbImage(target) || !argbImage(image) || !whole(x) || !whole(y))
        return false;
    double ox, oy, sx, sy;
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_surface_get_device_scale(target, &sx, &sy);
    if (sx != 1 || sy != 1 || !whole(ox) || !whole(oy))
        return false;
    // The clip in cr's space without its transformation, the target's bounds included.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    std::unique_ptr<cairo_rectangle_list_t, RectangleListDeleter> clip(
        cairo_copy_clip_rectangle_list(cr));
    cairo_restore(cr);
    // Cairo gives an error status here when the clip cannot be expressed as rectangles, such as a
    // curved one.
    if (clip->status != CAIRO_STATUS_SUCCESS)
        return false;
    // Checked in a loop of its own, since declining halfway through the drawing would leave some
    // rectangles painted twice.
    for (int i = 0; i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        if (!whole(r.x) || !whole(r.y) || !whole(r.width) || !whole(r.height))
            return false;
    }
    // Cairo's alpha for a paint: 16 bits rounded, of which pixman's solid mask keeps the top 8.
    auto alpha8 = alpha >= 1 ? std::uint8_t(255)
                             : std::uint8_t(static_cast<unsigned>(alpha * 65535.0 + 0.5) >> 8);
    // Finishes drawing Cairo may still hold for either surface, so that the memory is current.
    cairo_surface_flush(target);
    cairo_surface_flush(image);
    pixel::View all = viewOf(target), src = viewOf(image);
    for (int i = 0; i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        // In the target's pixels: a sub-view of exactly the clip rectangle.
        long long left = std::max(0LL, static_cast<long long>(r.x + ox));
        long long top = std::max(0LL, static_cast<long long>(r.y + oy));
        long long right =
            std::min<long long>(all.width, static_cast<long long>(r.x + ox + r.width));
        long long bottom =
            std::min<long long>(all.height, static_cast<long long>(r.y + oy + r.height));
        if (left >= right || top >= bottom)
            continue;
        pixel::View part{all.row(int(top)) + left, int(right - left), int(bottom - top),
                         all.stride};
        // The image position is relative to the window: with x = 18, ox = -15 and left = 5 it is
        // -2, so the image starts two pixels left of it.
        pixel::compositeOver(part, static_cast<int>(x + ox - double(left)),
                             static_cast<int>(y + oy - double(top)), src, alpha8, spans);
        // Reported in the target's own space, so the device offset added above comes off again.
        cairo_surface_mark_dirty_rectangle(target, int(double(left) - ox), int(double(top) - oy),
                                           int(right - left), int(bottom - top));
    }
    return true;
}

} // namespace engine
