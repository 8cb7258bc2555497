/*
 * Gives up one reference to a Cairo object; Cairo frees the object when its last reference goes.
 */
#include "engine/pixel/CairoPtr.h"

#include <cairo.h>

namespace engine {

void CairoDeleter::operator()(cairo_t* c) const {
    cairo_destroy(c);
}

void CairoDeleter::operator()(cairo_surface_t* s) const {
    cairo_surface_destroy(s);
}

void CairoDeleter::operator()(cairo_pattern_t* p) const {
    cairo_pattern_destroy(p);
}

} // namespace engine
