#include "engine/render/Renderer.h"

#include "engine/display/BitmapData.h"
#include "engine/display/DisplayContainer.h"
#include "engine/display/Stage.h"

#include <cairo.h>

#include <cmath>

namespace engine {
namespace {
void setMatrix(cairo_t* cr, const Matrix& m) {
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_set_matrix(cr, &cm);
}

bool needsGroup(const DisplayObject& o) {
    auto* c = dynamic_cast<const DisplayContainer*>(&o);
    bool hasKids = c && c->numChildren() > 0;
    return (o.alpha() < 1 && hasKids) || !o.filters().empty() || !o.colorTransform().isIdentity() ||
           o.cacheAsBitmap();
}

void drawChildren(cairo_t* cr, const DisplayObject& o, const Matrix& m,
                  const ColorTransform& ct, const Rectangle* clip) {
    auto* c = dynamic_cast<const DisplayContainer*>(&o);
    if (!c) return;
    for (auto& child : c->children()) {
        Matrix cm = child->matrix();
        if (child->scrollRect())
            cm = Matrix::translation(-child->scrollRect()->x, -child->scrollRect()->y).concat(cm);
        Renderer::drawObject(cr, *child, cm.concat(m), ct, clip);
    }
}
} // namespace

void Renderer::drawObject(cairo_t* cr, const DisplayObject& o, const Matrix& m,
                          const ColorTransform& inherited, const Rectangle* clip) {
    if (!o.visible() || o.alpha() <= 0) return;
    if (clip) {
        Rectangle b = m.transformRect(o.localBounds());
        double pad = 0;
        for (auto& f : o.filters())
            if (f) pad += f->padding();
        if (!b.inflated(pad, pad).intersects(*clip)) return;
    }
    cairo_save(cr);
    if (o.scrollRect()) {
        // Clip in the object's own space (the rectangle, shifted by its own origin).
        setMatrix(cr, m);
        const Rectangle& r = *o.scrollRect();
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
    }
    bool group = needsGroup(o) || o.alpha() < 1;
    if (group) cairo_push_group(cr);
    setMatrix(cr, m);
    cairo_save(cr);
    o.drawContent(cr);
    cairo_restore(cr);
    drawChildren(cr, o, m, inherited, clip);
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_identity_matrix(cr);
        cairo_paint_with_alpha(cr, o.alpha());
    }
    cairo_restore(cr);
}

void Renderer::renderStage(const Stage& stage, BitmapData& target,
                           const std::vector<Rectangle>& rects) {
    if (target.disposed()) return;
    cairo_t* cr = cairo_create(target.surface());
    std::uint32_t bg = stage.color();
    for (const Rectangle& r : rects) {
        Rectangle clip = r.pixelAligned().intersection(target.rect());
        if (clip.isEmpty()) continue;
        cairo_save(cr);
        cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
        cairo_clip(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(cr, ((bg >> 16) & 0xff) / 255.0, ((bg >> 8) & 0xff) / 255.0,
                             (bg & 0xff) / 255.0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        ColorTransform none;
        for (auto& child : stage.children()) {
            Matrix cm = child->matrix();
            if (child->scrollRect())
                cm = Matrix::translation(-child->scrollRect()->x, -child->scrollRect()->y).concat(cm);
            drawObject(cr, *child, cm, none, &clip);
        }
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_surface_mark_dirty(target.surface());
}

void Renderer::drawInto(BitmapData& target, const DisplayObject& source, const Matrix& matrix,
                        const ColorTransform* ct, const Rectangle* clip, bool /*smoothing*/) {
    if (target.disposed()) return;
    cairo_t* cr = cairo_create(target.surface());
    Rectangle full = target.rect();
    Rectangle c = clip ? clip->intersection(full) : full;
    cairo_rectangle(cr, c.x, c.y, c.width, c.height);
    cairo_clip(cr);
    ColorTransform base = ct ? *ct : ColorTransform{};
    cairo_push_group(cr);
    setMatrix(cr, matrix);
    cairo_save(cr);
    source.drawContent(cr);
    cairo_restore(cr);
    drawChildren(cr, source, matrix, base, &c);
    cairo_pop_group_to_source(cr);
    cairo_identity_matrix(cr);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(target.surface());
}

} // namespace engine
