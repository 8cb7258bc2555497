#include "engine/display/Bitmap.h"

#include "engine/display/DirectComposite.h"
#include "engine/display/Renderer.h"

#include <cairo.h>

#include <cmath>

namespace engine {

Bitmap::Bitmap(std::shared_ptr<BitmapData> data, PixelSnapping snapping, bool smoothing)
    : data_(std::move(data)), snapping_(snapping), smoothing_(smoothing) {
    if (data_)
        data_->attach(this);
}

Bitmap::~Bitmap() {
    if (data_)
        data_->detach(this);
}

void Bitmap::setBitmapData(std::shared_ptr<BitmapData> data) {
    if (data == data_)
        return;
    willChange();
    if (data_)
        data_->detach(this);
    data_ = std::move(data);
    if (data_)
        data_->attach(this);
    touchRevision();
}

void Bitmap::setSmoothing(bool v) {
    if (v == smoothing_)
        return;
    willChange();
    smoothing_ = v;
    touchRevision();
}

void Bitmap::setPixelSnapping(PixelSnapping v) {
    if (v == snapping_)
        return;
    willChange();
    snapping_ = v;
    touchRevision();
}

Rectangle Bitmap::contentBounds() const {
    // A disposed BitmapData keeps its width and height, so it has to be tested for here to give
    // empty bounds.
    if (!data_ || data_->disposed())
        return {};
    return data_->rect();
}

bool Bitmap::hitTestContent(Point local, bool) const {
    return contentBounds().contains(local.x, local.y);
}

void Bitmap::drawContent(cairo_t* cr) const {
    paint(cr, 1.0);
}

void Bitmap::drawContentWithAlpha(cairo_t* cr, double alpha) const {
    paint(cr, alpha);
}

void Bitmap::paint(cairo_t* cr, double alpha) const {
    if (!data_ || data_->disposed())
        return;
    cairo_save(cr);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    bool translationOnly = m.xx == 1 && m.yx == 0 && m.xy == 0 && m.yy == 1;
    // Snap to whole device pixels when the bitmap is not scaled or rotated, so it stays sharp.
    // (floor(x + 0.5) rather than round: a move by whole pixels must snap the same way.)
    if (snapping_ == PixelSnapping::Always ||
        (snapping_ == PixelSnapping::Auto && translationOnly)) {
        m.x0 = std::floor(m.x0 + 0.5);
        m.y0 = std::floor(m.y0 + 0.5);
        cairo_set_matrix(cr, &m);
    }
    // On whole pixels it is a plain source-over of the pixels, done without Cairo's generic
    // compositing, transparent rows' ends skipped and opaque runs copied.
    if (translationOnly && m.x0 == std::floor(m.x0) && m.y0 == std::floor(m.y0) &&
        compositeDirect(cr, data_->surface(), m.x0, m.y0, alpha, data_->rowSpans().data())) {
        cairo_restore(cr);
        return;
    }
    bool smooth = (smoothing_ || Renderer::smoothingForced()) && !translationOnly;
    cairo_set_source_surface(cr, data_->surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr),
                             smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_NONE);
    cairo_rectangle(cr, 0, 0, data_->width(), data_->height());
    if (alpha < 1) {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
    } else {
        // An opaque bitmap on whole pixels is a plain copy.
        bool whole = translationOnly && m.x0 == std::floor(m.x0) && m.y0 == std::floor(m.y0);
        if (whole && cairo_get_operator(cr) == CAIRO_OPERATOR_OVER && data_->opaque())
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

} // namespace engine
