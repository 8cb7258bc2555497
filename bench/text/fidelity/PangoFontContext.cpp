/*
 * Builds one Pango font map and context for the process and hands the same context to each caller.
 * The building can be started early on another thread; the first request for the context then
 * waits for that result, or does the work itself if nothing was started. One mutex guards both the
 * pending result and the finished fonts.
 */
#include "bench/text/fidelity/PangoFontContext.h"

#include "engine/text/TextFormat.h"

#include <pango/pangocairo.h>

#include <future>
#include <memory>
#include <mutex>

namespace engine::pangoref {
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
struct FontDescriptionFree {
    void operator()(PangoFontDescription* p) const { pango_font_description_free(p); }
};

// Members are destroyed in reverse order, so the context is released before the font map it came
// from.
struct Fonts {
    std::unique_ptr<PangoFontMap, Unref> fontMap;
    std::unique_ptr<PangoContext, Unref> context;
};

Fonts makeFonts(bool warm) {
    Fonts f;
    f.fontMap.reset(pango_cairo_font_map_new());
    f.context.reset(pango_font_map_create_context(f.fontMap.get()));
    std::unique_ptr<cairo_font_options_t, FontOptionsFree> opts(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(opts.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts.get(), CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(opts.get(), CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(f.context.get(), opts.get());
    pango_cairo_context_set_resolution(f.context.get(), 72); // font sizes are pixels
    // Pango lays text out lazily; asking for the size forces it to pick fonts and shape the line.
    // The size itself is thrown away, as only the loaded fonts matter.
    if (warm) {
        std::unique_ptr<PangoLayout, Unref> layout(pango_layout_new(f.context.get()));
        std::unique_ptr<PangoFontDescription, FontDescriptionFree> desc(
            pango_font_description_from_string(DEFAULT_FONT_FAMILY));
        pango_font_description_set_absolute_size(desc.get(), 12 * PANGO_SCALE);
        pango_layout_set_font_description(layout.get(), desc.get());
        pango_layout_set_text(layout.get(), "登陆注册 Varnok 0123456789", -1);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout.get(), &w, &h);
    }
    return f;
}

std::mutex g_mutex;
std::future<Fonts> g_preparing;
std::unique_ptr<Fonts> g_fonts; // for the life of the process
} // namespace

void prepareFontsInBackground() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Both checks are needed: get() leaves the future invalid once its result is taken, and from
    // then on g_fonts alone shows that the work is done.
    if (g_fonts || g_preparing.valid())
        return;
    g_preparing = std::async(std::launch::async, [] { return makeFonts(true); });
}

PangoContext* sharedPangoContext() {
    // The lock stays held while waiting for the future. That cannot deadlock, because makeFonts()
    // never takes this mutex.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_fonts) {
        if (g_preparing.valid())
            g_fonts = std::make_unique<Fonts>(g_preparing.get());
        else
            g_fonts = std::make_unique<Fonts>(makeFonts(false));
    }
    // The pointer is borrowed: g_fonts keeps the reference, so callers must not unref it.
    return g_fonts->context.get();
}

} // namespace engine::pangoref
