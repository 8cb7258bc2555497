#pragma once
// Character and paragraph format of text fields. Every member is optional: an unset member means
// "not given" (inherit, or mixed over a range); a resolved format has all of them set.
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

enum class TextFormatAlign { Left, Center, Right };

// The default family list: a CJK-capable face first, then fallbacks. A glyph that none of them has
// comes from whatever installed font has it (FontContext).
inline constexpr const char* DEFAULT_FONT_FAMILY =
    "WenQuanYi Micro Hei,Noto Sans CJK SC,sans-serif";

struct TextFormat {
    std::optional<std::string> font;    // family, or a comma-separated list of families
    std::optional<double> size;         // pixels
    std::optional<std::uint32_t> color; // 0xRRGGBB
    std::optional<bool> bold, italic, underline;
    std::optional<TextFormatAlign> align; // paragraph: taken from the paragraph's first character
    std::optional<double> leading;        // extra pixels between lines

    // The built-in defaults, every member set.
    static TextFormat defaults();

    // Members set in `over` replace ours.
    TextFormat& merge(const TextFormat& over);
    // `base` with our members on top.
    TextFormat resolvedOn(const TextFormat& base) const {
        TextFormat r = base;
        r.merge(*this);
        return r;
    }
    // Keeps only the members equal in both (the format of a mixed range).
    TextFormat common(const TextFormat& other) const;

    bool operator==(const TextFormat&) const = default;
};

const char* alignName(TextFormatAlign a);

// A ring round the glyphs of a whole field (TextField::setOutline).
struct TextOutline {
    std::uint32_t color = 0x000000; // 0xRRGGBB
    double width = 2;               // pixels beyond the glyphs' edges

    bool operator==(const TextOutline&) const = default;
};

} // namespace engine
