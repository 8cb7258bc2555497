#include "engine/text/FontContext.h"

#include <pango/pangocairo.h>

#include <memory>

namespace engine {
namespace {
struct Unref {
    void operator()(void* p) const {
        if (p)
            g_object_unref(p);
    }
};
struct FontOptionsFree {
    void operator()(cairo_font_options_t* p) const { cairo_font_options_destroy(p); }
};
} // namespace

PangoContext* sharedPangoContext() {
    static std::unique_ptr<PangoFontMap, Unref> fontMap(pango_cairo_font_map_new());
    static std::unique_ptr<PangoContext, Unref> context = [] {
        std::unique_ptr<PangoContext, Unref> c(pango_font_map_create_context(fontMap.get()));
        std::unique_ptr<cairo_font_options_t, FontOptionsFree> opts(cairo_font_options_create());
        cairo_font_options_set_hint_metrics(opts.get(), CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(opts.get(), CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_antialias(opts.get(), CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(c.get(), opts.get());
        pango_cairo_context_set_resolution(c.get(), 72); // font sizes are pixels
        return c;
    }();
    return context.get();
}

} // namespace engine

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its configuration and caches for the life of the process and never frees
// them; the leak checker of sanitized builds is told so, for every program that shows text.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpangoft2\nleak:libharfbuzz.so\n";
}
#endif
