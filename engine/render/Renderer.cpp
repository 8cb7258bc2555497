/*
 * Draws display trees with cairo, skipping what lies outside the area to be redrawn. The public
 * entry points set up a Pass and descend through drawNode, which picks for each object between a
 * kept image (drawCached), direct drawing (drawInside) and a temporary group image. Both image
 * routes use renderOffscreen, which calls drawInside again, so the functions recurse through one
 * another. Matrices are full device transforms throughout; offscreen images shift their origin
 * with a device offset instead of changing them.
 */
#include "engine/render/Renderer.h"

#include "engine/display/BitmapData.h"
#include "engine/display/DisplayContainer.h"
#include "engine/display/Stage.h"
#include "engine/render/PixelOps.h"
#include "engine/render/RenderCache.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace engine {
namespace {
struct CairoDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;

// Set by SmoothingScope while drawInto runs. It is part of the cache test in drawCached, since an
// image drawn with the other setting looks different.
bool gSmoothing = false;

// What one surface being drawn needs.
struct Pass {
    Rectangle cull;  // device pixels this surface must get right; anything else may be skipped
    Rectangle limit; // device pixels that can be seen at all (sizes filter images)
    // When false, drawCached renders into a throwaway cache and leaves the object's own one
    // untouched; the setting is passed down to nested images.
    bool useCache = true;
};

// Scratch images for groups, kept for the next frame so that steady frames do not allocate.
class ScratchPool {
public:
    // Only an exact size match is reused. A reused image is cleared to transparent here, with the
    // flush and mark_dirty that cairo needs around direct access to its pixels; a newly created
    // one starts out clear.
    SurfacePtr acquire(int w, int h) {
        for (auto it = free_.begin(); it != free_.end(); ++it) {
            cairo_surface_t* s = it->get();
            if (cairo_image_surface_get_width(s) == w && cairo_image_surface_get_height(s) == h) {
                SurfacePtr out = std::move(*it);
                free_.erase(it);
                cairo_surface_flush(out.get());
                std::memset(cairo_image_surface_get_data(out.get()), 0,
                            std::size_t(cairo_image_surface_get_stride(out.get())) * std::size_t(h));
                cairo_surface_mark_dirty(out.get());
                return out;
            }
        }
        return SurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    }
    // At most eight images are kept; the one that has waited longest is dropped first.
    void release(SurfacePtr s) {
        free_.push_back(std::move(s));
        if (free_.size() > 8) free_.erase(free_.begin());
    }

private:
    std::vector<SurfacePtr> free_;
};

ScratchPool& pool() {
    static ScratchPool p;
    return p;
}

void setMatrix(cairo_t* cr, const Matrix& m) {
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_set_matrix(cr, &cm);
}

// When this holds, the transform is a plain opacity and can be folded into the painting alpha;
// otherwise the pixels have to be rendered first and then changed.
bool alphaOnly(const ColorTransform& ct) {
    return ct.redMultiplier == 1 && ct.greenMultiplier == 1 && ct.blueMultiplier == 1 &&
           ct.redOffset == 0 && ct.greenOffset == 0 && ct.blueOffset == 0 && ct.alphaOffset == 0;
}

// Cairo gives the stride in bytes and the view counts 32-bit pixels: 400 bytes make a stride of
// 100.
pixel::View viewOf(cairo_surface_t* s) {
    return {reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s)),
            cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
            cairo_image_surface_get_stride(s) / 4};
}

// Paints an image whose top-left pixel goes to device (x, y) of cr.
void composite(cairo_t* cr, cairo_surface_t* s, double x, double y, double alpha) {
    // The identity matrix makes x and y device pixels whatever was set before. A device offset on
    // the target still applies, so the same coordinates work inside an offscreen image.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, s, x, y);
    cairo_rectangle(cr, x, y, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    cairo_clip(cr);
    if (alpha >= 1)
        cairo_paint(cr);
    else
        cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

// How many separate things an object paints (its content, each shown child), up to 2.
int paintedParts(const DisplayObject& o) {
    int n = o.contentBounds().isEmpty() ? 0 : 1;
    if (auto* c = dynamic_cast<const DisplayContainer*>(&o))
        for (auto& k : c->children())
            if (k->visible() && ++n > 1) break;
    return n;
}

// Filters run one on the output of another, so their distances add up: padding 4 with reach 6,
// then padding 3 with reach 2, gives 6 + 3 = 9.
double filterReach(const DisplayObject& o) {
    double r = 0;
    for (auto& f : o.filters()) r += std::max(f->padding(), f->reach());
    return r;
}

void drawNode(cairo_t* cr, const DisplayObject& o, const Matrix& m, double alpha, const Pass& pass);

// The object's content and children, with `alpha` for each piece, in cr's current target.
void drawInside(cairo_t* cr, const DisplayObject& o, const Matrix& m, double alpha,
                const Pass& pass, bool ownClip) {
    cairo_save(cr);
    // The clip is set before both content and children and so bounds both. drawInto passes ownClip
    // as false, which leaves the source's own scrollRect out.
    if (ownClip && o.scrollRect()) {
        setMatrix(cr, m);
        const Rectangle& r = *o.scrollRect();
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
    }
    Rectangle cb = o.contentBounds();
    if (!cb.isEmpty() && m.transformRect(cb).intersects(pass.cull)) {
        cairo_save(cr);
        setMatrix(cr, m);
        if (alpha >= 1)
            o.drawContent(cr);
        else
            o.drawContentWithAlpha(cr, alpha);
        cairo_restore(cr);
    }
    if (auto* c = dynamic_cast<const DisplayContainer*>(&o))
        for (auto& child : c->children())
            drawNode(cr, *child, child->displayMatrix().concat(m), alpha, pass);
    cairo_restore(cr);
}

// Draws the subtree into a fresh image whose top-left pixel is device (region.x, region.y).
void renderOffscreen(cairo_surface_t* s, const DisplayObject& o, const Matrix& m,
                     const Rectangle& region, const Rectangle& limit, bool useCache, bool ownClip) {
    // With the region at (100, 50), device pixel (100, 50) lands on image pixel (0, 0) and `m` can
    // be used as it is. The offset is taken off again at the end, because the image is then read
    // and composited from its own corner.
    cairo_surface_set_device_offset(s, -region.x, -region.y);
    {
        CairoPtr g(cairo_create(s));
        Pass inner{region, limit, useCache};
        drawInside(g.get(), o, m, 1.0, inner, ownClip);
    }
    cairo_surface_flush(s);
    cairo_surface_set_device_offset(s, 0, 0);
}

void drawCached(cairo_t* cr, const DisplayObject& o, const Matrix& m, double alpha,
                const Rectangle& bounds, const Pass& pass, bool tinted) {
    // The visible area is widened by the filters' reach, since something just outside it can still
    // spread into view.
    double reach = filterReach(o);
    Rectangle region = bounds.intersection(pass.limit.inflated(reach, reach)).pixelAligned();
    if (region.isEmpty()) return;
    // Splits the translation so that whole-pixel moves keep the image: tx = 10.25 gives ix = 10
    // and fx = 0.25, and a move to 15.25 changes only ix. floor keeps the fraction positive for
    // negative values too: -2.25 gives -3 and 0.75.
    double ix = std::floor(m.tx), iy = std::floor(m.ty);
    double fx = m.tx - ix, fy = m.ty - iy;
    int relX = int(region.x - ix), relY = int(region.y - iy);
    int w = int(region.width), h = int(region.height);

    std::unique_ptr<RenderCache> scratch;
    std::unique_ptr<RenderCache>& slot = pass.useCache ? o.renderCache() : scratch;
    RenderCache* c = slot.get();
    const double eps = 1e-9;
    // The kept image may be larger than what is needed now: one with relX = -2 and width 50 covers
    // a wanted relX = 3 and width 40, because 48 >= 43. Alpha is not compared, as composite
    // applies it afterwards. Filters and the color transform are not compared either, so reuse
    // relies on contentRevision changing with them.
    bool valid = c && c->image && c->contentRevision == o.contentRevision() && c->a == m.a &&
                 c->b == m.b && c->c == m.c && c->d == m.d && std::abs(c->fracX - fx) < eps &&
                 std::abs(c->fracY - fy) < eps && c->smoothing == gSmoothing && c->relX <= relX &&
                 c->relY <= relY && c->relX + c->image->width() >= relX + w &&
                 c->relY + c->image->height() >= relY + h;
    if (!valid) {
        if (!c) {
            slot = std::make_unique<RenderCache>();
            c = slot.get();
        }
        // An image of the right size is cleared and drawn again in place, which saves an
        // allocation for content that changes at a constant size.
        if (c->image && c->image->width() == w && c->image->height() == h) {
            cairo_surface_t* s = c->image->surface();
            cairo_surface_flush(s);
            std::memset(cairo_image_surface_get_data(s), 0,
                        std::size_t(cairo_image_surface_get_stride(s)) * std::size_t(h));
            cairo_surface_mark_dirty(s);
        } else {
            c->image = std::make_unique<BitmapData>(w, h, true, 0);
        }
        // Filters see the whole subtree near the visible area, not just the damaged part.
        renderOffscreen(c->image->surface(), o, m, region, region, pass.useCache, true);
        // The tint comes before the filters, so they work on the tinted pixels and what they add
        // is not tinted itself.
        if (tinted) {
            pixel::applyColorTransform(viewOf(c->image->surface()), o.colorTransform());
            cairo_surface_mark_dirty(c->image->surface());
        }
        for (auto& f : o.filters()) f->apply(*c->image);
        c->contentRevision = o.contentRevision();
        c->a = m.a;
        c->b = m.b;
        c->c = m.c;
        c->d = m.d;
        c->fracX = fx;
        c->fracY = fy;
        c->relX = relX;
        c->relY = relY;
        c->smoothing = gSmoothing;
    }
    // Placed by the kept image's own relX and relY, which can lie further left or up than those
    // worked out for this call.
    composite(cr, c->image->surface(), ix + c->relX, iy + c->relY, alpha);
}

void drawNode(cairo_t* cr, const DisplayObject& o, const Matrix& m, double alpha,
              const Pass& pass) {
    if (!o.visible()) return;
    const ColorTransform& ct = o.colorTransform();
    bool tinted = !alphaOnly(ct);
    // A tinted object leaves its alpha multiplier to applyColorTransform; counting it here as well
    // would apply it twice.
    double a = alpha * o.alpha() * (tinted ? 1.0 : std::clamp(ct.alphaMultiplier, 0.0, 1.0));
    if (a <= 0) return;
    Rectangle bounds = o.visualBounds(m);
    if (!bounds.intersects(pass.cull)) return;
    if (o.cacheAsBitmap() || !o.filters().empty()) {
        drawCached(cr, o, m, a, bounds, pass, tinted);
        return;
    }
    // An object that no longer has filters or cacheAsBitmap gives its kept image back here.
    if (o.renderCache()) o.renderCache().reset();
    // Alpha per piece is right only when pieces cannot overlap: two opaque pieces at 0.5 each
    // would cover 0.75 where they meet, while a group image gives 0.5 everywhere.
    if (!tinted && (a >= 1 || paintedParts(o) < 2)) {
        // One piece (or full opacity): each piece takes the alpha itself, no image needed.
        drawInside(cr, o, m, a, pass, true);
        return;
    }
    // This image is not kept, so only the part inside the cull area is drawn. The wider pass.limit
    // still goes down, so that filtered descendants size their kept images by the visible area.
    Rectangle region = bounds.intersection(pass.cull).intersection(pass.limit).pixelAligned();
    if (region.isEmpty()) return;
    SurfacePtr s = pool().acquire(int(region.width), int(region.height));
    renderOffscreen(s.get(), o, m, region, pass.limit, pass.useCache, true);
    if (tinted) {
        pixel::applyColorTransform(viewOf(s.get()), ct);
        cairo_surface_mark_dirty(s.get());
    }
    composite(cr, s.get(), region.x, region.y, a);
    pool().release(std::move(s));
}

// Puts the former value back on every way out, exceptions included, so one drawInto inside another
// leaves the outer setting intact.
struct SmoothingScope {
    bool saved;
    explicit SmoothingScope(bool v) : saved(gSmoothing) { gSmoothing = v; }
    ~SmoothingScope() { gSmoothing = saved; }
};
} // namespace

bool Renderer::smoothingForced() { return gSmoothing; }

void Renderer::drawObject(cairo_t* cr, const DisplayObject& o, const Matrix& m,
                          const ColorTransform& inherited, const Rectangle* clip) {
    const double big = 1e9;
    // Stands for "no clip", so that the intersections and tests below need no special case.
    Rectangle everything{-big, -big, 2 * big, 2 * big};
    Pass pass{clip ? *clip : everything, clip ? *clip : everything, true};
    if (alphaOnly(inherited)) {
        drawNode(cr, o, m, std::clamp(inherited.alphaMultiplier, 0.0, 1.0), pass);
        return;
    }
    Rectangle region = o.visualBounds(m).intersection(pass.cull).pixelAligned();
    // The tinted route needs an image of the whole region, so an empty one, or one wider or higher
    // than 16384 pixels, draws nothing. The plain route above has no such bound.
    if (region.isEmpty() || region.width > 16384 || region.height > 16384) return;
    SurfacePtr s = pool().acquire(int(region.width), int(region.height));
    cairo_surface_set_device_offset(s.get(), -region.x, -region.y);
    {
        CairoPtr g(cairo_create(s.get()));
        // drawNode is used here instead of renderOffscreen because the object's own alpha, filters
        // and color transform must apply before the inherited one.
        drawNode(g.get(), o, m, 1.0, pass);
    }
    cairo_surface_flush(s.get());
    cairo_surface_set_device_offset(s.get(), 0, 0);
    pixel::applyColorTransform(viewOf(s.get()), inherited);
    cairo_surface_mark_dirty(s.get());
    composite(cr, s.get(), region.x, region.y, 1.0);
    pool().release(std::move(s));
}

void Renderer::renderStage(const Stage& stage, BitmapData& target,
                           const std::vector<Rectangle>& rects, bool useCaches) {
    if (target.disposed()) return;
    CairoPtr cr(cairo_create(target.surface()));
    std::uint32_t bg = stage.color();
    Rectangle all = target.rect();
    for (const Rectangle& r : rects) {
        // Aligned outwards or inwards to whole pixels by pixelAligned, then cut to the target;
        // each rectangle is cleared and redrawn independently of the others.
        Rectangle clip = r.pixelAligned().intersection(all);
        if (clip.isEmpty()) continue;
        cairo_save(cr.get());
        cairo_rectangle(cr.get(), clip.x, clip.y, clip.width, clip.height);
        cairo_clip(cr.get());
        // SOURCE replaces the old pixels instead of blending with them; the children then need
        // OVER to blend onto the background.
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(cr.get(), ((bg >> 16) & 0xff) / 255.0, ((bg >> 8) & 0xff) / 255.0,
                             (bg & 0xff) / 255.0);
        cairo_paint(cr.get());
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
        // Culling uses the one rectangle, but the limit is the whole target, so an image cached
        // for this rectangle can also serve the next ones.
        Pass pass{clip, all, useCaches};
        for (auto& child : stage.children())
            drawNode(cr.get(), *child, child->displayMatrix(), 1.0, pass);
        cairo_restore(cr.get());
    }
    cr.reset();
    cairo_surface_mark_dirty(target.surface());
}

void Renderer::drawInto(BitmapData& target, const DisplayObject& source, const Matrix& matrix,
                        const ColorTransform* ct, const Rectangle* clip, bool smoothing) {
    if (target.disposed()) return;
    Rectangle region = target.rect();
    if (clip) region = clip->pixelAligned().intersection(region);
    if (region.isEmpty()) return;
    SmoothingScope scope(smoothing);
    CairoPtr cr(cairo_create(target.surface()));
    cairo_rectangle(cr.get(), region.x, region.y, region.width, region.height);
    cairo_clip(cr.get());
    Pass pass{region, region, true};
    bool tinted = ct && !alphaOnly(*ct);
    double alpha = ct && !tinted ? std::clamp(ct->alphaMultiplier, 0.0, 1.0) : 1.0;
    if (!tinted && alpha >= 1) {
        // Calling drawInside directly passes over the source's own visibility, alpha, filters and
        // color transform: only `matrix` and `ct` count for it. Its children go through drawNode
        // and keep theirs.
        drawInside(cr.get(), source, matrix, 1.0, pass, false);
    } else if (alpha > 0) {
        // Opacity or tint is applied once to the finished picture, so overlapping parts do not
        // show through each other. An alpha of 0 without a tint draws nothing.
        SurfacePtr s = pool().acquire(int(region.width), int(region.height));
        renderOffscreen(s.get(), source, matrix, region, region, true, false);
        if (tinted) {
            pixel::applyColorTransform(viewOf(s.get()), *ct);
            cairo_surface_mark_dirty(s.get());
        }
        composite(cr.get(), s.get(), region.x, region.y, alpha);
        pool().release(std::move(s));
    }
    cr.reset();
    cairo_surface_mark_dirty(target.surface());
}

} // namespace engine
