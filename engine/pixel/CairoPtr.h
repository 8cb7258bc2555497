#pragma once
// Owning handles of Cairo objects: every cairo_t, surface and pattern the engine makes is held by
// one of these from the moment it is created, so no code path destroys one by hand. The deleter
// lives in CairoPtr.cpp so that headers holding a handle need not include cairo.h.
#include <memory>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace engine {

struct CairoDeleter {
    void operator()(cairo_t* c) const;
    void operator()(cairo_surface_t* s) const;
    void operator()(cairo_pattern_t* p) const;
};

using CairoPtr = std::unique_ptr<cairo_t, CairoDeleter>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, CairoDeleter>;

} // namespace engine
