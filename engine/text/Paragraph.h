#pragma once
// One paragraph laid out, what TextLayout keeps per paragraph: its characters given faces (the
// first of the format's family list that has them), shaped by HarfBuzz run by run (a run: one
// face, one format, one script), each glyph's advance rounded to whole pixels; broken into lines
// at the line-break opportunities of the Unicode rules (libunibreak: never before closing
// punctuation, never after opening punctuation; words first, then characters where a word is
// wider than the line); aligned; with the lines' heights from the faces' ascents and descents.
//
// Coordinates: the paragraph's top left at 0,0. Offsets: bytes of the paragraph's text.
#include "engine/text/StyledText.h"
#include "engine/text/TextFormat.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FontFace;
class FontContext;

class Paragraph {
public:
    // What is laid out; read during layout() only.
    struct Input {
        std::string_view text;                          // no '\n'
        const std::vector<FormatSpan>* spans = nullptr; // resolved, relative to the text
        const TextFormat* base = nullptr;               // resolved: where no span reaches
        std::size_t compAt = 0, compLen = 0;            // the composition, drawn underlined
        const TextFormat* compFormat = nullptr;         // its format (resolved)
        TextFormatAlign align = TextFormatAlign::Left;
        double width = -1; // the room for the lines: wrapping and alignment width; -1: none
        bool wrap = false;
        double leading = 0; // extra pixels between the lines
    };
    // Glyphs of one line in one face and format, positioned in the paragraph.
    struct Run {
        const FontFace* face = nullptr;
        bool synthBold = false, synthItalic = false;
        double size = 12;
        std::uint32_t color = 0;
        bool underline = false;
        double x0 = 0, x1 = 0, baseline = 0; // the run's extent on its line (underline)
        std::vector<cairo_glyph_t> glyphs;
    };
    struct Line {
        std::size_t begin = 0, end = 0; // bytes; end after the line's trailing white space
        double x = 0;                   // left edge (alignment)
        double y = 0, height = 0, ascent = 0;
        double width = 0; // without the white space at a wrapped line's end
        std::size_t firstChar = 0, endChar = 0;
    };
    // Where a point falls on a line.
    struct Hit {
        std::size_t byte = 0;
        bool trailing = false; // nearer to the character's end
        bool inside = false;   // within the line's glyphs
    };

    void layout(FontContext& fonts, const Input& in);

    const std::vector<Line>& lines() const { return lines_; }
    double height() const { return height_; }
    // The line that holds byte `b` (a byte at a wrapped line's end starts the next line).
    int lineOf(std::size_t b) const;
    // Left edge of the character at byte `b` on its line (the line's end for the end).
    double caretX(int line, std::size_t b) const;
    Hit hit(int line, double x) const;
    // The horizontal extent of the bytes [s, e) on a line; the part before the line's start or
    // beyond its end reaches the paragraph's edges.
    std::pair<double, double> range(int line, std::size_t s, std::size_t e) const;

    // Draws the glyphs (and underlines) with the paragraph's top left at the current point's
    // origin (x, y).
    void draw(cairo_t* cr, const FontContext& fonts, double x, double y) const;
    // Adds the glyphs' outlines to the current path.
    void path(cairo_t* cr, const FontContext& fonts, double x, double y) const;

private:
    struct Char {
        std::size_t byte = 0;
        char32_t cp = 0;
        double advance = 0;  // as shaped
        double x = 0, w = 0; // on its line
        bool clusterStart = true;
        std::uint32_t item = 0;
    };
    struct Item {
        const FontFace* face = nullptr;
        bool synthBold = false, synthItalic = false;
        double size = 12;
        std::uint32_t color = 0;
        bool underline = false;
    };
    void breakLines(const Input& in, const std::vector<char>& breaks);
    void placeLine(Line& line, bool wrapped);
    double tabAdvance(double pen) const;

    std::vector<Char> chars_;
    std::vector<Line> lines_;
    std::vector<Item> items_;
    std::vector<Run> runs_;
    double tabWidth_ = 0;
    double height_ = 0;
    double right_ = 0; // the paragraph's right edge (selections reach it)
    std::size_t size_ = 0;
};

} // namespace engine
