// The paragraphs' layouts and what is read from them (see TextLayout.h).
#include "engine/text/TextLayout.h"

#include "engine/text/FontContext.h"
#include "engine/util/Utf8.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Widths are compared as whole units in a BlockKey, so 200.5 pixels becomes 205312.
constexpr double PS = 1024; // the key's width unit: 1/1024 pixel

void setRgb(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                         (rgb & 0xff) / 255.0);
}
} // namespace

TextLayout::TextLayout() = default;
TextLayout::~TextLayout() = default;

// The source is replaced even when the layout is valid, since the position methods read its caret
// and composition. A different text, width or format alone does not lay out again: invalidate()
// must come first.
void TextLayout::update(const Source& source) {
    src_ = source;
    if (!valid_)
        build();
}

std::string TextLayout::lineText(int i) const {
    if (i < 0 || i >= int(lines_.size()))
        return {};
    // Both ends go through toModel(), so composition text is left out. A line wholly inside the
    // composition has both ends at the caret and gives an empty string.
    std::size_t b = toModel(lines_[i].begin), e = toModel(lines_[i].end);
    return text().substr(b, e > b ? e - b : 0);
}

double TextLayout::lineTop(int scrollV) const {
    if (lines_.empty())
        return 0;
    return lines_[std::clamp(scrollV, 1, int(lines_.size())) - 1].y;
}

int TextLayout::maxScrollV(double viewHeight) const {
    int n = int(lines_.size());
    if (n == 0)
        return 1;
    double bottom = lines_.back().y + lines_.back().height;
    double view = viewHeight + 0.01;
    // The first line from which the rest of the text fits.
    int lo = 1, hi = n;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (bottom - lines_[mid - 1].y <= view)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

int TextLayout::bottomScrollV(int scrollV, double viewHeight) const {
    int n = int(lines_.size());
    double top = lineTop(scrollV), view = viewHeight + 0.01;
    // The starting line counts as shown even when it is taller than the view.
    int last = std::min(scrollV, std::max(1, n));
    for (int i = scrollV; i < n; ++i) {
        if (lines_[i].y + lines_[i].height - top <= view)
            last = i + 1;
        else
            break;
    }
    return last;
}

int TextLayout::charIndexAt(double tx, double ty) const {
    for (const Line& l : lines_) {
        // The bottom edge belongs to the next line. A point in the leading between two paragraphs
        // is in no line and ends as -1.
        if (ty < l.y || ty >= l.y + l.height)
            continue;
        const Block& b = blocks_[l.block];
        Paragraph::Hit h = b.layout->hit(l.indexInBlock, tx);
        if (!h.inside)
            return -1;
        return int(utf8::charIndex(text(), toModel(b.begin + h.byte)));
    }
    return -1;
}

// A password shows one byte per character, so there the display byte is the character index. Only
// positions after the caret move by the composition; the caret itself maps to the composition's
// start. With "abcd", the caret at 2 and a composition of 3 bytes, 2 stays 2 and 3 becomes 6.
std::size_t TextLayout::toDisplay(std::size_t m) const {
    const std::string& t = text();
    m = std::min(m, t.size());
    std::size_t d = src_.password ? utf8::charIndex(t, m) : m;
    if (!composition().empty() && m > src_.caret)
        d += src_.password ? utf8::length(composition()) : composition().size();
    return d;
}

// The reverse of toDisplay(), with every position inside the composition falling back to the
// caret. With "abcd", the caret at 2 and a composition of 3 bytes, 6 gives 3, while 4 and 5 both
// give 2.
std::size_t TextLayout::toModel(std::size_t d) const {
    const std::string& t = text();
    if (!composition().empty()) {
        std::size_t c = toDisplay(src_.caret);
        std::size_t len = src_.password ? utf8::length(composition()) : composition().size();
        if (d >= c + len)
            d -= len;
        else if (d > c)
            d = c;
    }
    if (src_.password)
        return utf8::byteOffset(t, d);
    // A byte in the middle of a character is moved back to the character's first byte, so callers
    // can cut the text there.
    d = std::min(d, t.size());
    while (d > 0 && d < t.size() && (static_cast<unsigned char>(t[d]) & 0xc0) == 0x80)
        --d;
    return d;
}

// Makes display_ first, then walks its paragraphs from top to bottom, building a key for each and
// taking an old layout or making a new one. The conversions used on the way depend only on src_,
// so they work before the blocks and lines exist.
void TextLayout::build() {
    valid_ = true;
    const std::string& t = text();
    // What is shown: the text with the composition at the caret, or stars for a password.
    std::size_t compAt = std::string::npos, compLen = 0;
    if (src_.password) {
        display_.clear();
        std::size_t n = 0;
        for (std::size_t i = 0; i < t.size(); i = utf8::nextBoundary(t, i)) {
            if (i == src_.caret && !composition().empty()) {
                compAt = n;
                compLen = utf8::length(composition());
                display_.append(compLen, '*');
                n += compLen;
            }
            // Line breaks stay as they are, so a password splits into the same paragraphs as its
            // text.
            display_ += t[i] == '\n' ? '\n' : '*';
            ++n;
        }
        // The loop above stops before the end of the text, so a caret standing there gets its
        // composition here.
        if (compAt == std::string::npos && !composition().empty()) {
            compAt = display_.size();
            compLen = utf8::length(composition());
            display_.append(compLen, '*');
        }
    } else if (!composition().empty()) {
        display_ = t;
        compAt = std::min(src_.caret, t.size());
        compLen = composition().size();
        display_.insert(compAt, composition());
    } else {
        display_ = t;
    }

    lines_.clear();
    textWidth_ = textHeight_ = 0;
    TextFormatAlign defAlign = src_.defaultFormat->align.value_or(TextFormatAlign::Left);
    usesWidth_ = src_.wordWrap;

    // One block per paragraph. Blocks of the last layout whose paragraph did not change are kept.
    std::vector<Block> old = std::move(blocks_);
    blocks_.clear();
    std::size_t reuseFrom = 0;
    FontContext& fonts = sharedFontContext();
    double availW = src_.width;
    double y = 0, lastLeading = 0;
    bool anyPara = false;
    const std::vector<FormatSpan>& spans = src_.content->spans();
    std::size_t si = 0; // first span that may reach the paragraph
    // A paragraph without a '\n' after it is the last. Empty text therefore still makes one block,
    // and "a\n" makes two, the second empty, which gives the caret a line to stand on.
    for (std::size_t pos = 0;;) {
        std::size_t nl = display_.find('\n', pos);
        std::size_t end = nl == std::string::npos ? display_.size() : nl;
        std::size_t m = toModel(pos);
        // At the end of the text there is no character to take a format from, so the format for an
        // insert is used instead.
        bool emptyLast = m >= t.size();
        TextFormatAlign align = t.empty() || (emptyLast && pos > 0)
                                    ? defAlign
                                    : src_.content->paragraphAlign(m, defAlign);
        TextFormat base = emptyLast ? src_.content->formatForInsert(m, *src_.defaultFormat)
                                    : src_.content->formatAt(m, *src_.defaultFormat);
        double leading = base.leading.value_or(0);

        BlockKey key;
        key.text.assign(display_, pos, end - pos);
        // Spans that end before this paragraph cannot reach a later one, so they are dropped for
        // good. This and the break below rely on the spans being in text order.
        while (si < spans.size() && toDisplay(spans[si].end) < pos)
            ++si;
        for (std::size_t k = si; k < spans.size(); ++k) {
            const FormatSpan& sp = spans[k];
            std::size_t b = toDisplay(sp.begin), e = toDisplay(sp.end);
            if (b > end)
                break;
            // A span ending at the caret stops before the composition, and one beginning there
            // covers it.
            if (compAt != std::string::npos) {
                if (sp.end == src_.caret)
                    e = compAt;
                if (sp.begin == src_.caret)
                    b = compAt;
            }
            // Spans are cut to the paragraph and stored relative to its start, so a paragraph that
            // only moved still has an equal key.
            b = std::max(b, pos);
            e = std::min(e, end);
            if (b < e)
                key.spans.push_back({b - pos, e - pos, sp.format});
        }
        if (compAt != std::string::npos && compAt >= pos && compAt <= end) {
            key.compAt = compAt - pos;
            // A composition with a line break in it is marked only up to the end of the paragraph
            // it starts in.
            key.compLen = std::min(compAt + compLen, end) - compAt;
        }
        key.base = base;
        key.align = align;
        // Unwrapped left-aligned text keeps -1, so a new field width leaves its key equal and its
        // layout reusable. Wrapped text gets at least one unit.
        if (src_.wordWrap)
            key.width = std::max(1, int(availW * PS));
        else if (align != TextFormatAlign::Left)
            key.width = int(availW * PS);
        if (align != TextFormatAlign::Left)
            usesWidth_ = true;

        Block blk;
        // Paragraphs keep their order, so the search for a match goes forward only.
        for (std::size_t k = reuseFrom; k < old.size(); ++k) {
            // A miss leaves reuseFrom alone, so later paragraphs can still match. Going from A B C
            // to B C D, B and C take their old layouts and only D is made.
            if (old[k].layout && old[k].key == key) {
                blk = std::move(old[k]);
                reuseFrom = k + 1;
                break;
            }
        }
        if (!blk.layout) {
            blk.key = std::move(key);
            makeBlockLayout(blk, fonts);
        }
        // Set for reused blocks too, as their place in the text and their top may have changed.
        blk.begin = pos;
        blk.end = end;
        blk.y = y;
        const std::vector<Paragraph::Line>& plines = blk.layout->lines();
        for (std::size_t i = 0; i < plines.size(); ++i) {
            const Paragraph::Line& pl = plines[i];
            Line l;
            l.block = int(blocks_.size());
            l.indexInBlock = int(i);
            l.begin = pos + pl.begin;
            l.end = std::min(end, pos + pl.end);
            l.y = y + pl.y;
            l.height = pl.height;
            l.width = pl.width;
            textWidth_ = std::max(textWidth_, l.width);
            lines_.push_back(l);
        }
        y += blk.height + leading;
        lastLeading = leading;
        anyPara = true;
        blocks_.push_back(std::move(blk));
        if (nl == std::string::npos)
            break;
        pos = nl + 1;
    }
    // Leading follows each paragraph, so the last one is taken off: two paragraphs 20 high with
    // leading 4 reach y = 48 and measure 44.
    textHeight_ = anyPara ? y - lastLeading : 0;
}

// Reads text, spans and base format out of blk.key, which must be filled in before the call.
void TextLayout::makeBlockLayout(Block& blk, FontContext& fonts) {
    ++layoutCount_;
    const BlockKey& key = blk.key;
    Paragraph::Input in;
    in.text = key.text;
    in.spans = &key.spans;
    in.base = &key.base;
    in.compAt = key.compAt;
    in.compLen = key.compLen;
    // The composition takes the format that the content gives for an insert at the caret.
    if (key.compLen > 0)
        in.compFormat = &src_.content->formatForInsert(src_.caret, *src_.defaultFormat);
    in.align = key.align;
    in.width = key.width >= 0 ? key.width / PS : -1;
    in.wrap = src_.wordWrap;
    in.leading = key.base.leading.value_or(0);
    blk.layout = std::make_unique<Paragraph>();
    blk.layout->layout(fonts, in);
    blk.height = blk.layout->height();
}

int TextLayout::lineOfDisplayByte(std::size_t d) const {
    if (lines_.empty())
        return 0;
    // The last line that starts at or before d.
    auto it = std::upper_bound(lines_.begin(), lines_.end(), d,
                               [](std::size_t v, const Line& l) { return v < l.begin; });
    if (it == lines_.begin())
        return 0;
    return int(std::distance(lines_.begin(), it) - 1);
}

// Unlike charIndexAt(), this finds a position for any point: above the text the first line is
// used, below it the last, and in a gap the line after it.
std::size_t TextLayout::modelByteAt(double x, double y) const {
    if (lines_.empty())
        return 0;
    const Line* hit = &lines_.back();
    for (const Line& l : lines_)
        if (y < l.y + l.height) {
            hit = &l;
            break;
        }
    const Block& b = blocks_[hit->block];
    Paragraph::Hit h = b.layout->hit(hit->indexInBlock, x);
    std::size_t d = b.begin + h.byte;
    // A hit on the trailing half puts the caret after the character, but not past the line's end.
    if (h.trailing && d < hit->end)
        d = utf8::nextBoundary(display_, d);
    d = std::clamp(d, hit->begin, hit->end);
    return toModel(d);
}

Rectangle TextLayout::caretRect(int compositionCursor) const {
    std::size_t d = toDisplay(src_.caret);
    if (!composition().empty()) {
        std::string_view comp = composition();
        std::size_t cursor = std::size_t(std::max(0, compositionCursor));
        // The cursor counts characters. Stars are one byte each, so a password needs only the
        // clamp; other text needs the byte offset.
        d += src_.password ? std::min(cursor, utf8::length(comp)) : utf8::byteOffset(comp, cursor);
    }
    for (const Block& b : blocks_) {
        // Both ends belong to the paragraph. In "ab\ncd" the blocks are 0..2 and 3..5, so a caret
        // at 2 is drawn before the break and one at 3 on the next line.
        if (d < b.begin || d > b.end)
            continue;
        const Paragraph& p = *b.layout;
        int li = p.lineOf(d - b.begin);
        const Paragraph::Line& pl = p.lines()[std::size_t(li)];
        return {p.caretX(li, d - b.begin), b.y + pl.y, 1, pl.height};
    }
    return {0, 0, 1, src_.defaultFormat->size.value_or(12)};
}

// Each paragraph is painted from back to front: selection, outline, glyphs.
void TextLayout::draw(cairo_t* cr, double tx, double ty, double clipHeight, bool showSelection,
                      std::size_t selBegin, std::size_t selEnd,
                      const std::optional<TextOutline>& outline) const {
    const FontContext& fonts = sharedFontContext();
    std::size_t sb = toDisplay(selBegin), se = toDisplay(selEnd);
    showSelection = showSelection && sb < se;
    for (std::size_t bi = 0; bi < blocks_.size(); ++bi) {
        const Block& b = blocks_[bi];
        if (ty + b.y > clipHeight || ty + b.y + b.height < 0)
            continue;
        // The + 1 counts the separating '\n' as part of the paragraph, so selecting only the break
        // still reaches it.
        if (showSelection && sb < b.end + 1 && se > b.begin) {
            cairo_set_source_rgb(cr, 0.66, 0.81, 0.96);
            for (const Line& l : lines_) {
                if (l.block != int(bi))
                    continue;
                // For an empty line at 5..5 and a selection of 5..6 this gives 5..6, so the line
                // is not skipped.
                std::size_t s = std::max(sb, l.begin), e = std::min(se, l.end + 1);
                if (s >= e && !(sb <= l.begin && se > l.end))
                    continue;
                auto [x0, x1] = b.layout->range(l.indexInBlock, s - b.begin, e - b.begin);
                if (x1 > x0)
                    cairo_rectangle(cr, tx + x0, ty + l.y, x1 - x0, l.height);
            }
            // The rectangles of all the paragraph's lines are gathered in one path and filled
            // together.
            cairo_fill(cr);
        }
        if (outline && outline->width > 0) {
            // The glyphs' outlines stroked twice as wide as the ring: the half inside is covered
            // by the glyphs drawn over it.
            cairo_save(cr);
            cairo_new_path(cr);
            b.layout->path(cr, fonts, tx, ty + b.y);
            setRgb(cr, outline->color);
            cairo_set_line_width(cr, 2 * outline->width);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
            // Keeps the ring's colour, line width and join from reaching later drawing.
            cairo_restore(cr);
        }
        b.layout->draw(cr, fonts, tx, ty + b.y);
    }
}
} // namespace engine
