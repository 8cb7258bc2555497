#pragma once
// The HTML subset of text fields.
//
// Tags: <font color size face>, <b>, <i>, <u>, <br> (also <br/>), <p align='left|center|right'>.
// Entities: &lt; &gt; &amp; &quot; &apos; &nbsp; and numeric ones (&#20320; &#x4f60;). Attribute
// values in single or double quotes (or bare). Any other tag has no effect and the text inside it
// is kept; nothing a tag names is ever loaded. Malformed markup never fails: a '<' that does not
// open a tag, or an entity that does not decode, is kept as text; a stray closing tag is ignored;
// an unclosed tag lasts to the end.
#include "engine/text/StyledText.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// What markup may do. A field that shows text from other people can narrow it (a chat log that
// only takes colour, bold and line breaks); tags outside the set are treated as unknown tags.
enum HtmlFeature : std::uint32_t {
    HTML_COLOR = 1,
    HTML_SIZE = 2,
    HTML_FACE = 4,
    HTML_BOLD = 8,
    HTML_ITALIC = 16,
    HTML_UNDERLINE = 32,
    HTML_BREAK = 64,
    HTML_PARAGRAPH = 128,
    HTML_ALL = 255,
};

// Parses markup into styled text, every character formatted on top of `base` (resolved).
StyledText parseHtml(std::string_view html, const TextFormat& base,
                     std::uint32_t features = HTML_ALL);

// Writes styled text as markup of the same subset; parsing the result with the same base gives
// the same text and formats (members equal to `base` are not written).
std::string toHtml(const StyledText& text, const TextFormat& base);

// Escapes '&', '<' and '>' (and both quotes when `attribute`).
std::string escapeHtml(std::string_view text, bool attribute = false);

// Colour texts of the markup: "#rrggbb", "#rgb" or "0xrrggbb". False when it is none of them.
bool parseHtmlColor(std::string_view s, std::uint32_t& rgb);

} // namespace engine
