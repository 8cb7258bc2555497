/*
 * Combines partly set text formats: a full set of defaults serves as the base, merging lays given
 * members over it, and the common part of two formats describes a mixed range. Each step treats an
 * unset member as "not given", so it neither overrides nor counts as equal.
 */
#include "engine/text/TextFormat.h"

namespace engine {

TextFormat TextFormat::defaults() {
    TextFormat f;
    f.font = DEFAULT_FONT_FAMILY;
    f.size = 12;
    f.color = 0x000000;
    f.bold = f.italic = f.underline = false;
    f.align = TextFormatAlign::Left;
    f.leading = 0;
    return f;
}

TextFormat& TextFormat::merge(const TextFormat& o) {
    if (o.font)
        font = o.font;
    if (o.size)
        size = o.size;
    if (o.color)
        color = o.color;
    // This tests whether a value is present, not whether it is true, so a given false still turns
    // bold off.
    if (o.bold)
        bold = o.bold;
    if (o.italic)
        italic = o.italic;
    if (o.underline)
        underline = o.underline;
    if (o.align)
        align = o.align;
    if (o.leading)
        leading = o.leading;
    return *this;
}

TextFormat TextFormat::common(const TextFormat& o) const {
    TextFormat r;
    auto keep = [](auto& out, const auto& a, const auto& b) {
        // Sizes 12 and 14 leave the size unset.
        if (a && b && *a == *b)
            out = a;
    };
    keep(r.font, font, o.font);
    keep(r.size, size, o.size);
    keep(r.color, color, o.color);
    keep(r.bold, bold, o.bold);
    keep(r.italic, italic, o.italic);
    keep(r.underline, underline, o.underline);
    keep(r.align, align, o.align);
    keep(r.leading, leading, o.leading);
    return r;
}

const char* alignName(TextFormatAlign a) {
    switch (a) {
    case TextFormatAlign::Center:
        return "center";
    case TextFormatAlign::Right:
        return "right";
    default:
        return "left";
    }
}

} // namespace engine
