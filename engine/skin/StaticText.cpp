/*
 * Draws one uniformly styled text into a fixed box with Pango on Cairo. drawContent() builds its
 * layout afresh from text_ and style_ on each call and keeps nothing between calls, so setText()
 * only has to swap the string and announce the change.
 */
#include "engine/skin/StaticText.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

namespace engine::skin {

// Equal text returns early, with no new revision. Otherwise willChange() runs while the old text
// is still in place and touchRevision() once the new one is.
void StaticText::setText(std::string t) {
    if (t == text_) return;
    willChange();
    text_ = std::move(t);
    touchRevision();
}

void StaticText::drawContent(cairo_t* cr) const {
    if (text_.empty()) return;
    std::unique_ptr<PangoLayout, void (*)(gpointer)> layout(pango_cairo_create_layout(cr),
                                                            g_object_unref);
    std::unique_ptr<PangoFontDescription, void (*)(PangoFontDescription*)> desc(
        pango_font_description_from_string(style_.font.c_str()), pango_font_description_free);
    // An absolute size is in device units, not points, so the context's resolution has no part in
    // it: 12 becomes 12 * 1024 Pango units.
    pango_font_description_set_absolute_size(desc.get(), style_.size * PANGO_SCALE);
    if (style_.bold) pango_font_description_set_weight(desc.get(), PANGO_WEIGHT_BOLD);
    if (style_.italic) pango_font_description_set_style(desc.get(), PANGO_STYLE_ITALIC);
    pango_layout_set_font_description(layout.get(), desc.get());
    // Without word wrap a line runs on (and is clipped); alignment still needs the box width.
    if (style_.wordWrap || style_.align != "left")
        pango_layout_set_width(layout.get(), static_cast<int>((width_ - 4) * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), style_.wordWrap ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_CHAR);
    if (!style_.multiline) pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    pango_layout_set_alignment(layout.get(), style_.align == "center"  ? PANGO_ALIGN_CENTER
                                             : style_.align == "right" ? PANGO_ALIGN_RIGHT
                                                                       : PANGO_ALIGN_LEFT);
    pango_layout_set_text(layout.get(), text_.c_str(), static_cast<int>(text_.size()));
    // Save and restore keep the clip and the colour from reaching whatever is drawn next.
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width_, height_);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, ((style_.color >> 16) & 0xff) / 255.0,
                         ((style_.color >> 8) & 0xff) / 255.0, (style_.color & 0xff) / 255.0);
    // The inset of 2 is the left half of the 4 taken off the layout width.
    cairo_move_to(cr, 2, 2);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

} // namespace engine::skin
