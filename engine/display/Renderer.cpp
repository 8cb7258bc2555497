#include "engine/display/Renderer.h"

#include "engine/display/Bitmap.h"
#include "engine/display/BitmapData.h"
#include "engine/display/DirectComposite.h"
#include "engine/display/DisplayContainer.h"
#include "engine/display/RenderCache.h"
#include "engine/display/Stage.h"
#include "engine/pixel/PixelOps.h"

#include "engine/pixel/CairoPtr.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace engine {
namespace {
bool gSmoothing = false;

// What one surface being drawn needs.
struct Pass {
    Rectangle cull;  // device pixels this surface must get right; anything else may be skipped
    Rectangle limit; // device pixels that can be seen at all (sizes filter images)
    bool useCache = true;
};

// Clears an image through Cairo, so that Cairo knows it is clear: it then draws onto it exactly
// as onto a new image (it composites differently onto known-clear images, off by one at edges).
void clearSurface(cairo_surface_t* s) {
    CairoPtr cr(cairo_create(s));
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr.get());
}

// Scratch images for groups, kept for the next frame so that steady frames do not allocate.
class ScratchPool {
public:
    SurfacePtr acquire(int w, int h) {
        for (auto it = free_.begin(); it != free_.end(); ++it) {
            cairo_surface_t* s = it->get();
            if (cairo_image_surface_get_width(s) == w && cairo_image_surface_get_height(s) == h) {
                SurfacePtr out = std::move(*it);
                free_.erase(it);
                clearSurface(out.get());
                return out;
            }
        }
        return SurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    }
    void release(SurfacePtr s) {
        free_.push_back(std::move(s));
        if (free_.size() > 8)
            free_.erase(free_.begin());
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

bool alphaOnly(const ColorTransform& ct) {
    return ct.redMultiplier == 1 && ct.greenMultiplier == 1 && ct.blueMultiplier == 1 &&
           ct.redOffset == 0 && ct.greenOffset == 0 && ct.blueOffset == 0 && ct.alphaOffset == 0;
}

pixel::View viewOf(cairo_surface_t* s) {
    return {reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s)),
            cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
            cairo_image_surface_get_stride(s) / 4};
}

// Paints an image whose top-left pixel goes to device (x, y) of cr.
void composite(cairo_t* cr, cairo_surface_t* s, double x, double y, double alpha) {
    if (compositeDirect(cr, s, x, y, alpha))
        return;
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
            if (k->visible() && ++n > 1)
                break;
    return n;
}

double filterReach(const DisplayObject& o) {
    double r = 0;
    for (auto& f : o.filters())
        r += std::max(f->padding(), f->reach());
    return r;
}

bool whole(double v) {
    return std::abs(v - std::round(v)) < 1e-9;
}

// Whether a scrollRect clips along whole device pixels (Cairo then clips exactly, whatever else
// is clipped); other clips are applied inside an offscreen image of the object.
bool alignedClip(const Matrix& m, const Rectangle& r) {
    if (m.b != 0 || m.c != 0)
        return false;
    Rectangle d = m.transformRect(r);
    return whole(d.x) && whole(d.y) && whole(d.right()) && whole(d.bottom());
}

// Makes `img` ready to show `region` (device pixels) of something drawn with `m` at `revision`.
// Returns true when it must be drawn again (it is then clear, keyed, and placed at `region`);
// `x`, `y` receive where its top-left pixel goes. Images are reused only for exactly the same
// region relative to the whole-pixel translation: Cairo's output depends on the image bounds.
bool prepareImage(RenderCache::Image& img, std::uint64_t revision, const Matrix& m,
                  const Rectangle& region, double& x, double& y) {
    double ix = std::floor(m.tx), iy = std::floor(m.ty);
    double fx = m.tx - ix, fy = m.ty - iy;
    int relX = int(region.x - ix), relY = int(region.y - iy);
    int w = int(region.width), h = int(region.height);
    const double eps = 1e-9;
    bool valid = img.pixels && img.revision == revision && img.a == m.a && img.b == m.b &&
                 img.c == m.c && img.d == m.d && std::abs(img.fracX - fx) < eps &&
                 std::abs(img.fracY - fy) < eps && img.smoothing == gSmoothing &&
                 img.relX == relX && img.relY == relY && img.pixels->width() == w &&
                 img.pixels->height() == h;
    x = ix + relX;
    y = iy + relY;
    if (valid)
        return false;
    if (img.pixels && img.pixels->width() == w && img.pixels->height() == h)
        clearSurface(img.pixels->surface());
    else
        img.pixels = std::make_unique<BitmapData>(w, h, true, 0);
    img.revision = revision;
    img.a = m.a;
    img.b = m.b;
    img.c = m.c;
    img.d = m.d;
    img.fracX = fx;
    img.fracY = fy;
    img.relX = relX;
    img.relY = relY;
    img.smoothing = gSmoothing;
    return true;
}

RenderCache& cacheOf(const DisplayObject& o) {
    auto& slot = o.renderCache();
    if (!slot)
        slot = std::make_unique<RenderCache>();
    return *slot;
}

void drawNode(cairo_t* cr, const DisplayObject& o, const Matrix& m, double alpha, const Pass& pass);

// The object's own drawing, rasterised into its cached image and composited.
void drawRaster(cairo_t* cr, const DisplayObject& o, const Matrix& m, double alpha,
                const Rectangle& deviceBounds, const Pass& pass) {
    // One pixel more: hairlines and antialiasing may reach just past the bounds.
    Rectangle region = deviceBounds.inflated(1, 1).intersection(pass.limit).pixelAligned();
    if (region.isEmpty())
        return;
    RenderCache::Image local;
    RenderCache::Image& img = pass.useCache ? cacheOf(o).content : local;
    double x, y;
    if (prepareImage(img, o.drawRevision(), m, region, x, y)) {
        cairo_surface_t* s = img.pixels->surface();
        cairo_surface_set_device_offset(s, -region.x, -region.y);
        {
            CairoPtr g(cairo_create(s));
            setMatrix(g.get(), m);
            o.drawContent(g.get());
        }
        cairo_surface_flush(s);
        cairo_surface_set_device_offset(s, 0, 0);
    }
    composite(cr, img.pixels->surface(), x, y, alpha);
}

// The object's content and children, with `alpha` for each piece, in cr's current target.
void drawInside(cairo_t* cr, const DisplayObject& o, const Matrix& m, double alpha,
                const Pass& pass, bool ownClip) {
    cairo_save(cr);
    if (ownClip && o.scrollRect()) {
        setMatrix(cr, m);
        const Rectangle& r = *o.scrollRect();
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
    }
    Rectangle cb = o.contentBounds();
    if (!cb.isEmpty()) {
        Rectangle db = m.transformRect(cb);
        if (db.intersects(pass.cull)) {
            if (o.paintsDirectly(m)) {
                if (o.renderCache())
                    o.renderCache()->content = {};
                cairo_save(cr);
                setMatrix(cr, m);
                if (alpha >= 1)
                    o.drawContent(cr);
                else
                    o.drawContentWithAlpha(cr, alpha);
                cairo_restore(cr);
            } else {
                drawRaster(cr, o, m, alpha, db, pass);
            }
        }
    }
    if (auto* c = dynamic_cast<const DisplayContainer*>(&o))
        for (auto& child : c->children())
            drawNode(cr, *child, child->displayMatrix().concat(m), alpha, pass);
    cairo_restore(cr);
}

// Draws the subtree into a clear image whose top-left pixel is device (region.x, region.y).
// `limit` sizes the images of its descendants: it must not depend on the subtree's own bounds,
// or a change of one child would make the others rasterise again.
void renderOffscreen(cairo_surface_t* s, const DisplayObject& o, const Matrix& m,
                     const Rectangle& region, const Rectangle& limit, bool useCache, bool ownClip) {
    cairo_surface_set_device_offset(s, -region.x, -region.y);
    {
        CairoPtr g(cairo_create(s));
        Pass inner{region, limit, useCache};
        drawInside(g.get(), o, m, 1.0, inner, ownClip);
    }
    cairo_surface_flush(s);
    cairo_surface_set_device_offset(s, 0, 0);
}

void drawNode(cairo_t* cr, const DisplayObject& o, const Matrix& m, double alpha,
              const Pass& pass) {
    if (!o.visible())
        return;
    const ColorTransform& ct = o.colorTransform();
    bool tinted = !alphaOnly(ct);
    double a = alpha * o.alpha() * (tinted ? 1.0 : std::clamp(ct.alphaMultiplier, 0.0, 1.0));
    if (a <= 0)
        return;
    Rectangle bounds = o.visualBounds(m);
    if (!bounds.intersects(pass.cull))
        return;
    bool group = o.cacheAsBitmap() || !o.filters().empty() || tinted ||
                 (a < 1 && paintedParts(o) > 1) ||
                 (o.scrollRect() && !alignedClip(m, *o.scrollRect()));
    if (!group) {
        // Full opacity or a single piece: each piece takes the alpha itself, no image needed.
        if (o.renderCache())
            o.renderCache()->group = {};
        drawInside(cr, o, m, a, pass, true);
        return;
    }
    // The whole subtree near the visible area, not just the damaged part: a filter needs all
    // of its source, and the image must not depend on which part of the stage is redrawn.
    double reach = filterReach(o);
    Rectangle limit = pass.limit.inflated(reach, reach);
    Rectangle region = bounds.intersection(limit).pixelAligned();
    if (region.isEmpty())
        return;
    RenderCache::Image local;
    RenderCache::Image& img = pass.useCache ? cacheOf(o).group : local;
    double x, y;
    if (prepareImage(img, o.contentRevision(), m, region, x, y)) {
        renderOffscreen(img.pixels->surface(), o, m, region, limit, pass.useCache, true);
        if (tinted) {
            pixel::applyColorTransform(viewOf(img.pixels->surface()), ct);
            cairo_surface_mark_dirty(img.pixels->surface());
        }
        for (auto& f : o.filters())
            f->apply(*img.pixels);
    }
    composite(cr, img.pixels->surface(), x, y, a);
}

// Whether the first thing drawn in `clip` is an opaque picture that covers all of it, every
// pixel replaced: the stage's colour under it need not be painted first. Follows the first
// child of plain containers (only translated, nothing that would make an offscreen image).
bool coveredByOpaquePicture(const Stage& stage, const Rectangle& clip) {
    const DisplayContainer* parent = &stage;
    Matrix m;
    while (!parent->children().empty()) {
        const DisplayObject& o = *parent->children().front();
        m = o.displayMatrix().concat(m);
        if (!o.visible() || o.alpha() < 1 || !(o.colorTransform() == ColorTransform{}) ||
            !o.filters().empty() || o.cacheAsBitmap() || o.scrollRect() || !m.isTranslation())
            return false;
        if (auto* b = dynamic_cast<const Bitmap*>(&o)) {
            const auto& data = b->bitmapData();
            if (!data || data->disposed() || !data->opaque())
                return false;
            double x = m.tx, y = m.ty;
            if (b->pixelSnapping() != PixelSnapping::Never) {
                x = std::floor(x + 0.5);
                y = std::floor(y + 0.5);
            }
            if (x != std::floor(x) || y != std::floor(y))
                return false;
            return Rectangle{x, y, double(data->width()), double(data->height())}.intersection(
                       clip) == clip;
        }
        auto* c = dynamic_cast<const DisplayContainer*>(&o);
        if (!c || !o.contentBounds().isEmpty())
            return false;
        parent = c;
    }
    return false;
}

struct SmoothingScope {
    bool saved;
    explicit SmoothingScope(bool v) : saved(gSmoothing) { gSmoothing = v; }
    ~SmoothingScope() { gSmoothing = saved; }
};
} // namespace

bool Renderer::smoothingForced() {
    return gSmoothing;
}

void Renderer::drawObject(cairo_t* cr, const DisplayObject& o, const Matrix& m,
                          const ColorTransform& inherited, const Rectangle* clip) {
    // Without a clip, what cr can show at all bounds the offscreen images.
    double x1, y1, x2, y2;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    Rectangle visible = Rectangle{x1, y1, x2 - x1, y2 - y1}.pixelAligned();
    if (clip)
        visible = visible.intersection(*clip);
    Pass pass{visible, visible, true};
    if (alphaOnly(inherited)) {
        drawNode(cr, o, m, std::clamp(inherited.alphaMultiplier, 0.0, 1.0), pass);
        return;
    }
    Rectangle region = o.visualBounds(m).intersection(pass.cull).pixelAligned();
    if (region.isEmpty() || region.width > 16384 || region.height > 16384)
        return;
    SurfacePtr s = pool().acquire(int(region.width), int(region.height));
    cairo_surface_set_device_offset(s.get(), -region.x, -region.y);
    {
        CairoPtr g(cairo_create(s.get()));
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
    if (target.disposed())
        return;
    CairoPtr cr(cairo_create(target.surface()));
    std::uint32_t bg = stage.color();
    Rectangle all = target.rect();
    for (const Rectangle& r : rects) {
        Rectangle clip = r.pixelAligned().intersection(all);
        if (clip.isEmpty())
            continue;
        cairo_save(cr.get());
        cairo_rectangle(cr.get(), clip.x, clip.y, clip.width, clip.height);
        cairo_clip(cr.get());
        if (!coveredByOpaquePicture(stage, clip)) {
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
            cairo_set_source_rgb(cr.get(), ((bg >> 16) & 0xff) / 255.0, ((bg >> 8) & 0xff) / 255.0,
                                 (bg & 0xff) / 255.0);
            cairo_paint(cr.get());
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
        }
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
    if (target.disposed())
        return;
    Rectangle region = target.rect();
    if (clip)
        region = clip->pixelAligned().intersection(region);
    if (region.isEmpty())
        return;
    SmoothingScope scope(smoothing);
    CairoPtr cr(cairo_create(target.surface()));
    cairo_rectangle(cr.get(), region.x, region.y, region.width, region.height);
    cairo_clip(cr.get());
    Pass pass{region, region, true};
    bool tinted = ct && !alphaOnly(*ct);
    double alpha = ct && !tinted ? std::clamp(ct->alphaMultiplier, 0.0, 1.0) : 1.0;
    if (!tinted && alpha >= 1) {
        drawInside(cr.get(), source, matrix, 1.0, pass, false);
    } else if (alpha > 0) {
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
