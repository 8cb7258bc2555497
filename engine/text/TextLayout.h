#pragma once
// The laid-out text of a text field: one Paragraph per paragraph, the measures read from
// them and the positions of characters and the caret. All coordinates are text space (the
// text's top left at 0,0: no gutter, no scrolling).
//
// It is apart from TextField so that the field deals in its rectangle, scrolling and editing and
// never in fonts and glyphs: the field says what to lay out (a Source) and asks. Layouts are made
// only when the text, a format, the width or the wrapping change, and a paragraph that is the same
// again (a chat log that scrolled by one line) keeps its old layout.
//
// What is shown may differ from the text (the model): a password shows a star per character and
// the input method's composition is shown at the caret. Positions are model bytes unless named
// display bytes.
#include "engine/core/Geometry.h"
#include "engine/text/Paragraph.h"
#include "engine/text/StyledText.h"
#include "engine/text/TextFormat.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class FontContext;

class TextLayout {
public:
    // What is laid out. The pointed-to objects belong to the owner and outlive the layout's use.
    struct Source {
        const StyledText* content = nullptr;
        const TextFormat* defaultFormat = nullptr;
        double width = 0; // room for the text: wrapping and alignment width
        bool wordWrap = false;
        bool password = false;
        std::size_t caret = 0;                    // model byte the composition is shown at
        const std::string* composition = nullptr; // may be empty
    };
    // One laid-out line.
    struct Line {
        int block = 0;
        int indexInBlock = 0;
        std::size_t begin = 0, end = 0; // display bytes, end before the line's '\n'
        double y = 0, height = 0;
        double width = 0;
    };

    TextLayout();
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // The next update() lays out again (reusing the layouts of unchanged paragraphs).
    void invalidate() { valid_ = false; }
    bool valid() const { return valid_; }
    // Takes the source to read from now on and lays it out if invalid. Everything below reads
    // the last source given, caret and composition included: call it with the current ones
    // before asking (and once before anything else).
    void update(const Source& source);
    // Whether the last layout depends on the width (wrapped or aligned text).
    bool usesWidth() const { return usesWidth_; }

    double textWidth() const { return textWidth_; }
    double textHeight() const { return textHeight_; }
    int lineCount() const { return int(lines_.size()); }
    const Line& line(int i) const { return lines_[std::size_t(i)]; }
    const std::vector<Line>& lines() const { return lines_; }
    // The text of line `i` without its line end; empty when there is no such line.
    std::string lineText(int i) const;
    int lineOfDisplayByte(std::size_t d) const;

    // Top of 1-based line `scrollV` (clamped to the lines there are).
    double lineTop(int scrollV) const;
    // The first 1-based line from which the rest of the text fits in `viewHeight`.
    int maxScrollV(double viewHeight) const;
    // The last 1-based line wholly shown when the view starts at line `scrollV`.
    int bottomScrollV(int scrollV, double viewHeight) const;

    // Model bytes <-> display bytes.
    std::size_t toDisplay(std::size_t modelByte) const;
    std::size_t toModel(std::size_t displayByte) const;
    // Character index under a point; -1 when outside the text.
    int charIndexAt(double x, double y) const;
    // Model byte nearest to a point (for the caret).
    std::size_t modelByteAt(double x, double y) const;
    // The caret at the source's caret, `compositionCursor` characters into the composition.
    Rectangle caretRect(int compositionCursor) const;

    // Draws the text with its top left at (x, y), skipping paragraphs outside [0, clipHeight),
    // with the model bytes [selBegin, selEnd) shown selected when `showSelection`, and the
    // glyphs ringed by `outline` when one is given.
    void draw(cairo_t* cr, double x, double y, double clipHeight, bool showSelection,
              std::size_t selBegin, std::size_t selEnd,
              const std::optional<TextOutline>& outline = {}) const;

    // Paragraph layouts made so far, one per new or changed paragraph.
    std::uint64_t layoutCount() const { return layoutCount_; }

private:
    // What one paragraph's layout was made from: a paragraph whose key is the same again takes
    // its old layout instead of a new one.
    struct BlockKey {
        std::string text;
        std::vector<FormatSpan> spans; // relative to the paragraph
        std::size_t compAt = 0, compLen = 0;
        TextFormat base;
        TextFormatAlign align = TextFormatAlign::Left;
        int width = -1; // 1/1024 pixel, -1: not wrapped
        bool operator==(const BlockKey&) const = default;
    };
    // One paragraph: one Paragraph.
    struct Block {
        std::unique_ptr<Paragraph> layout;
        BlockKey key;
        std::size_t begin = 0, end = 0; // display bytes (end at the separating '\n' or the end)
        double y = 0;                   // top
        double height = 0;
    };

    void build();
    void makeBlockLayout(Block& blk, FontContext& fonts);
    const std::string& text() const { return src_.content->text(); }
    const std::string& composition() const { return *src_.composition; }

    Source src_;
    bool valid_ = false;
    bool usesWidth_ = false;
    std::string display_;
    std::vector<Block> blocks_;
    std::vector<Line> lines_;
    double textWidth_ = 0, textHeight_ = 0;
    std::uint64_t layoutCount_ = 0;
};

} // namespace engine
