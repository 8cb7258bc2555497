// The old Pango layout of the text fields, kept for the fidelity bench only (compared with the
// engine's own layout; never linked into the client).
#include "bench/text/fidelity/PangoTextLayout.h"

#include "bench/text/fidelity/PangoFontContext.h"
#include "engine/util/Utf8.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace engine::pangoref {

// Pango units per pixel, as a double so that divisions keep the fraction: with 1024 units to the
// pixel, 1536 become 1.5.
constexpr double PS = PANGO_SCALE;

namespace {

struct FontDescFree {
    void operator()(PangoFontDescription* p) const { pango_font_description_free(p); }
};
struct AttrListUnref {
    void operator()(PangoAttrList* p) const { pango_attr_list_unref(p); }
};
struct IterFree {
    void operator()(PangoLayoutIter* p) const { pango_layout_iter_free(p); }
};

// Unset properties fall back to the default family, size 12, normal weight and upright style. The
// size is absolute, in pixels times PS, so the context's resolution does not scale it.
std::unique_ptr<PangoFontDescription, FontDescFree> fontDescription(const TextFormat& f) {
    std::unique_ptr<PangoFontDescription, FontDescFree> fd(pango_font_description_new());
    pango_font_description_set_family(fd.get(), f.font.value_or(DEFAULT_FONT_FAMILY).c_str());
    pango_font_description_set_absolute_size(fd.get(), f.size.value_or(12) * PS);
    pango_font_description_set_weight(fd.get(), f.bold.value_or(false) ? PANGO_WEIGHT_BOLD
                                                                       : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(fd.get(), f.italic.value_or(false) ? PANGO_STYLE_ITALIC
                                                                        : PANGO_STYLE_NORMAL);
    return fd;
}

// The range is in bytes of the block's text, with the end excluded. The list takes ownership of
// the attribute, so callers must not free it. With change set, attributes of the same type already
// on the range are replaced instead of merely joined by another.
void insertAttr(PangoAttrList* list, PangoAttribute* a, std::size_t b, std::size_t e, bool change) {
    a->start_index = static_cast<guint>(b);
    a->end_index = static_cast<guint>(e);
    if (change)
        pango_attr_list_change(list, a);
    else
        pango_attr_list_insert(list, a);
}

// Attributes of `f` that differ from the block's base format, on [b, e) of the block.
void addFormatAttrs(PangoAttrList* list, const TextFormat& f, const TextFormat& base, std::size_t b,
                    std::size_t e, bool change = false) {
    // Family, size, weight and style of the base are already in the layout's font description, so
    // only deviations need an attribute.
    if (f.font != base.font)
        insertAttr(list, pango_attr_family_new(f.font.value_or(DEFAULT_FONT_FAMILY).c_str()), b, e,
                   change);
    if (f.size != base.size)
        insertAttr(list, pango_attr_size_new_absolute(int(f.size.value_or(12) * PS)), b, e, change);
    if (f.bold != base.bold)
        insertAttr(
            list,
            pango_attr_weight_new(f.bold.value_or(false) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL),
            b, e, change);
    if (f.italic != base.italic)
        insertAttr(list,
                   pango_attr_style_new(f.italic.value_or(false) ? PANGO_STYLE_ITALIC
                                                                 : PANGO_STYLE_NORMAL),
                   b, e, change);
    if (f.underline.value_or(false) != base.underline.value_or(false))
        insertAttr(list,
                   pango_attr_underline_new(f.underline.value_or(false) ? PANGO_UNDERLINE_SINGLE
                                                                        : PANGO_UNDERLINE_NONE),
                   b, e, change);
    // The base colour is not in the layout: draw() sets it as the cairo source, and this attribute
    // overrides it for the span. Multiplying by 257 stretches 8 bits over Pango's 16: 255 becomes
    // 65535 and 128 becomes 32896.
    if (f.color != base.color) {
        std::uint32_t c = f.color.value_or(0);
        insertAttr(list,
                   pango_attr_foreground_new(guint16(((c >> 16) & 0xff) * 257),
                                             guint16(((c >> 8) & 0xff) * 257),
                                             guint16((c & 0xff) * 257)),
                   b, e, change);
    }
}

void setRgb(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                         (rgb & 0xff) / 255.0);
}

} // namespace

void TextLayout::LayoutUnref::operator()(PangoLayout* p) const {
    if (p)
        g_object_unref(p);
}

TextLayout::TextLayout() = default;
TextLayout::~TextLayout() = default;

// The source is stored each time, but the layout is built only while valid_ is false. The source
// refers to the content, default format and composition by pointer, and later queries and draw()
// read them again, so they must stay alive as long as the layout is used.
void TextLayout::update(const Source& source) {
    src_ = source;
    if (!valid_)
        build();
}

// Lines are kept as display offsets and turned back into model offsets here, so a password field
// yields its real characters, not the stars. A line that lies wholly inside the composition maps
// to the caret at both ends and gives an empty string, as does an index out of range.
std::string TextLayout::lineText(int i) const {
    if (i < 0 || i >= int(lines_.size()))
        return {};
    std::size_t b = toModel(lines_[i].begin), e = toModel(lines_[i].end);
    return text().substr(b, e > b ? e - b : 0);
}

// scrollV counts from 1; values outside the lines are clamped to the first or last one.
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
    // The top line counts as shown even when it is taller than the view.
    int last = std::min(scrollV, std::max(1, n));
    // scrollV counts from 1, so as an index it already names the line after the top one. With five
    // 20 px lines, a 60 px view and scrollV 2, the lines at 40 and 60 still fit, the one at 80
    // does not, and the result is 4.
    for (int i = scrollV; i < n; ++i) {
        if (lines_[i].y + lines_[i].height - top <= view)
            last = i + 1;
        else
            break;
    }
    return last;
}

// Gives the index of the character under the point, not a byte offset, and -1 when the point is
// between lines, outside the text or beside the line. Unlike modelByteAt(), it does not move to
// the nearest position, and it ignores which half of the character was hit.
int TextLayout::charIndexAt(double tx, double ty) const {
    for (const Line& l : lines_) {
        if (ty < l.y || ty >= l.y + l.height)
            continue;
        const Block& b = blocks_[l.block];
        int index = 0, trailing = 0;
        if (!pango_layout_xy_to_index(b.layout.get(), int(tx * PS), int((ty - b.y) * PS), &index,
                                      &trailing))
            return -1;
        return int(utf8::charIndex(text(), toModel(b.begin + index)));
    }
    return -1;
}

// Model offsets are bytes of the real text, display offsets bytes of display_. For "ab" with the
// caret at 1 and the composition "xyz", 0 stays 0, 1 stays 1 and 2 becomes 5: the caret itself
// maps to the front of the composition. In a password each character is one byte on display, so
// characters are counted instead.
std::size_t TextLayout::toDisplay(std::size_t m) const {
    const std::string& t = text();
    m = std::min(m, t.size());
    std::size_t d = src_.password ? utf8::charIndex(t, m) : m;
    if (!composition().empty() && m > src_.caret)
        d += src_.password ? utf8::length(composition()) : composition().size();
    return d;
}

std::size_t TextLayout::toModel(std::size_t d) const {
    const std::string& t = text();
    // Undoes toDisplay(). With "ab", the caret at 1 and "xyz" composed, display offsets 1 to 4 all
    // map to 1 and 5 maps to 2, because the composition is not part of the model yet.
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
    d = std::min(d, t.size());
    // Steps back over UTF-8 continuation bytes, so the result never falls inside a character.
    while (d > 0 && d < t.size() && (static_cast<unsigned char>(t[d]) & 0xc0) == 0x80)
        --d;
    return d;
}

// Works in three stages: it makes the display string, splits it at newlines into blocks that are
// reused or laid out anew, and lists the lines of all blocks with their positions in the whole
// text.
void TextLayout::build() {
    valid_ = true;
    const std::string& t = text();
    // What is shown: the text with the composition at the caret, or stars for a password.
    std::size_t compAt = std::string::npos, compLen = 0;
    // Newlines stay as they are so that a password still splits into the same paragraphs.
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
            display_ += t[i] == '\n' ? '\n' : '*';
            ++n;
        }
        // The loop ends before t.size(), so a caret at the end of the text is not met there and
        // its composition is appended here.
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
    // Records whether the result depends on the field's width: it does with word wrap and, as set
    // further down, with a paragraph that is not aligned left.
    usesWidth_ = src_.wordWrap;

    // One block per paragraph. Blocks of the last layout whose paragraph did not change are kept.
    std::vector<Block> old = std::move(blocks_);
    // A moved-from vector has no guaranteed content, so it is emptied before it is filled again.
    blocks_.clear();
    std::size_t reuseFrom = 0;
    PangoContext* ctx = sharedPangoContext();
    double availW = src_.width;
    double y = 0, lastLeading = 0;
    bool anyPara = false;
    const std::vector<FormatSpan>& spans = src_.content->spans();
    std::size_t si = 0; // first span that may reach the paragraph
    // Runs at least once, so empty text still gets a block and with it a line for the caret. The
    // newline belongs to neither neighbour: "ab\ncd" gives [0, 2) and [3, 5), and "ab\n" gives [0,
    // 2) and the empty [3, 3).
    for (std::size_t pos = 0;;) {
        std::size_t nl = display_.find('\n', pos);
        std::size_t end = nl == std::string::npos ? display_.size() : nl;
        std::size_t m = toModel(pos);
        // A paragraph that starts at the end of the text has no character to take a format from.
        // It gets the format that inserted text would have, and the default alignment.
        bool emptyLast = m >= t.size();
        TextFormatAlign align = t.empty() || (emptyLast && pos > 0)
                                    ? defAlign
                                    : src_.content->paragraphAlign(m, defAlign);
        TextFormat base = emptyLast ? src_.content->formatForInsert(m, *src_.defaultFormat)
                                    : src_.content->formatAt(m, *src_.defaultFormat);
        double leading = base.leading.value_or(0);

        // The key holds what the block's layout is made from, with offsets relative to the
        // paragraph, so a paragraph still matches its old block when text above it grows or
        // shrinks.
        BlockKey key;
        key.text.assign(display_, pos, end - pos);
        // A span that ends before this paragraph cannot reach a later one, so si never has to go
        // back. This relies on the spans being in text order, as does the break below.
        while (si < spans.size() && toDisplay(spans[si].end) < pos)
            ++si;
        for (std::size_t k = si; k < spans.size(); ++k) {
            const FormatSpan& sp = spans[k];
            std::size_t b = toDisplay(sp.begin), e = toDisplay(sp.end);
            if (b > end)
                break;
            // A span that ends at the caret stops in front of the composition, while one that
            // begins there also covers it. makeBlockLayout() then puts the composition's own
            // format over that part.
            if (compAt != std::string::npos) {
                if (sp.end == src_.caret)
                    e = compAt;
                if (sp.begin == src_.caret)
                    b = compAt;
            }
            // Clips the span to the paragraph and makes it relative: the span [2, 8) in the
            // paragraph [4, 10) becomes [0, 4).
            b = std::max(b, pos);
            e = std::min(e, end);
            if (b < e)
                key.spans.push_back({b - pos, e - pos, sp.format});
        }
        if (compAt != std::string::npos && compAt >= pos && compAt <= end) {
            key.compAt = compAt - pos;
            key.compLen = std::min(compAt + compLen, end) - compAt;
        }
        key.base = base;
        key.align = align;
        // The width goes into the key only where it matters, so resizing a field does not rebuild
        // its unwrapped, left-aligned paragraphs. Wrapped ones get at least one Pango unit, since
        // a negative width would turn wrapping off.
        if (src_.wordWrap)
            key.width = std::max(1, int(availW * PS));
        else if (align != TextFormatAlign::Left)
            key.width = int(availW * PS);
        if (align != TextFormatAlign::Left)
            usesWidth_ = true;

        Block blk;
        // Paragraphs keep their order, so the search for a match goes forward only.
        for (std::size_t k = reuseFrom; k < old.size(); ++k) {
            if (old[k].layout && old[k].key == key) {
                blk = std::move(old[k]);
                reuseFrom = k + 1;
                break;
            }
        }
        // The key is moved away here and must not be read after this point in the pass.
        if (!blk.layout) {
            blk.key = std::move(key);
            makeBlockLayout(blk, ctx);
        }
        // Set for reused blocks as well, because text above may have moved them.
        blk.begin = pos;
        blk.end = end;
        blk.y = y;
        for (std::size_t i = 0; i < blk.lines.size(); ++i) {
            PangoLayoutLine* line = pango_layout_get_line_readonly(blk.layout.get(), int(i));
            Line l;
            l.block = int(blocks_.size());
            l.indexInBlock = int(i);
            // Pango counts from the start of the block's text, so the paragraph's offset is added.
            // The line is borrowed from the layout and is not freed.
            l.begin = pos + std::size_t(line->start_index);
            l.end = std::min(end, l.begin + std::size_t(line->length));
            l.y = y + blk.lines[i].first;
            l.height = blk.lines[i].second;
            PangoRectangle lr;
            pango_layout_line_get_extents(line, nullptr, &lr);
            l.width = lr.width / PS;
            textWidth_ = std::max(textWidth_, l.width);
            lines_.push_back(l);
        }
        // Leading is added after each paragraph and the last one is taken off at the end: two
        // paragraphs of 20 px with leading 4 bring y to 48 and the text height to 44.
        y += blk.height + leading;
        lastLeading = leading;
        anyPara = true;
        blocks_.push_back(std::move(blk));
        if (nl == std::string::npos)
            break;
        pos = nl + 1;
    }
    textHeight_ = anyPara ? y - lastLeading : 0;
}

// Text, attributes, spacing, alignment and width must be set before the final measuring, since
// each can change the lines. The counter rises only for layouts made here, not for reused blocks.
void TextLayout::makeBlockLayout(Block& blk, PangoContext* ctx) {
    ++layoutCount_;
    const BlockKey& key = blk.key;
    blk.layout.reset(pango_layout_new(ctx));
    PangoLayout* layout = blk.layout.get();
    auto fd = fontDescription(key.base);
    pango_layout_set_font_description(layout, fd.get());
    pango_layout_set_text(layout, key.text.data(), int(key.text.size()));
    std::unique_ptr<PangoAttrList, AttrListUnref> attrs(pango_attr_list_new());
    bool any = false;
    for (const FormatSpan& sp : key.spans) {
        addFormatAttrs(attrs.get(), sp.format, key.base, sp.begin, sp.end);
        any = true;
    }
    if (key.compLen > 0) {
        std::size_t b = key.compAt, e = key.compAt + key.compLen;
        // The composition looks as typed text would at the caret, plus an underline. Passing true
        // replaces what a span covering the same bytes has set.
        const TextFormat& cf = src_.content->formatForInsert(src_.caret, *src_.defaultFormat);
        addFormatAttrs(attrs.get(), cf, key.base, b, e, true);
        insertAttr(attrs.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), b, e, true);
        any = true;
    }
    if (any)
        pango_layout_set_attributes(layout, attrs.get());
    // Spaces the wrapped lines inside the paragraph; build() adds the same leading between
    // paragraphs.
    pango_layout_set_spacing(layout, int(key.base.leading.value_or(0) * PS));
    PangoAlignment pa = key.align == TextFormatAlign::Center  ? PANGO_ALIGN_CENTER
                        : key.align == TextFormatAlign::Right ? PANGO_ALIGN_RIGHT
                                                              : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout, pa);
    if (src_.wordWrap) {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_width(layout, key.width);
    } else if (key.width >= 0) {
        // Not wrapped but aligned in the field: the layout gets the field's width when every
        // line fits in it, its own width otherwise.
        PangoRectangle logical;
        // Measured before any width is set, so these are the extents of the unwrapped lines.
        pango_layout_get_extents(layout, nullptr, &logical);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_width(layout, std::max(logical.width, key.width));
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    blk.height = logical.height / PS;
    blk.lines.clear();
    std::unique_ptr<PangoLayoutIter, IterFree> it(pango_layout_get_iter(layout));
    // Even an empty layout has one line, so the body runs before the first advance and an empty
    // paragraph gets a line with a height. The values are relative to the block's top.
    do {
        PangoRectangle lr;
        pango_layout_iter_get_line_extents(it.get(), nullptr, &lr);
        blk.lines.emplace_back(lr.y / PS, lr.height / PS);
    } while (pango_layout_iter_next_line(it.get()));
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

std::size_t TextLayout::modelByteAt(double x, double y) const {
    if (lines_.empty())
        return 0;
    // A point below the text takes the last line, one above it the first, and one in the gap
    // between two lines the lower of them.
    const Line* hit = &lines_.back();
    for (const Line& l : lines_)
        if (y < l.y + l.height) {
            hit = &l;
            break;
        }
    const Block& b = blocks_[hit->block];
    int index = 0, trailing = 0;
    // The middle of the chosen line is passed instead of y, so Pango looks in that same line. The
    // return value can be ignored because Pango sets the nearest position even when the point is
    // outside.
    pango_layout_xy_to_index(b.layout.get(), int(x * PS),
                             int((hit->y - b.y + hit->height / 2) * PS), &index, &trailing);
    std::size_t d = b.begin + std::size_t(index);
    // trailing is above zero when the point is in the far half of a character, and the caret then
    // goes behind it. The clamp keeps the result on the line that was hit.
    for (int k = 0; k < trailing && d < hit->end; ++k)
        d = utf8::nextBoundary(display_, d);
    d = std::clamp(d, hit->begin, hit->end);
    return toModel(d);
}

Rectangle TextLayout::caretRect(int compositionCursor) const {
    std::size_t d = toDisplay(src_.caret);
    if (!composition().empty()) {
        std::string_view comp = composition();
        std::size_t cursor = std::size_t(std::max(0, compositionCursor));
        // The cursor counts characters, while d counts display bytes. For the composition "你好" and
        // cursor 1 this adds 3 bytes, or 1 in a password, where each character is a single star.
        d += src_.password ? std::min(cursor, utf8::length(comp)) : utf8::byteOffset(comp, cursor);
    }
    for (const Block& b : blocks_) {
        // The end is included, so a caret in front of a newline stays on its paragraph. No offset
        // fits two blocks, because the newline's byte lies between them.
        if (d < b.begin || d > b.end)
            continue;
        PangoRectangle strong;
        pango_layout_get_cursor_pos(b.layout.get(), int(d - b.begin), &strong, nullptr);
        return {strong.x / PS, b.y + strong.y / PS, 1, strong.height / PS};
    }
    return {0, 0, 1, src_.defaultFormat->size.value_or(12)};
}

void TextLayout::draw(cairo_t* cr, double tx, double ty, double clipHeight, bool showSelection,
                      std::size_t selBegin, std::size_t selEnd,
                      const std::optional<TextOutline>& outline) const {
    // Within a block the selection is painted first, then the outline, then the glyphs, each over
    // the one before.
    std::size_t sb = toDisplay(selBegin), se = toDisplay(selEnd);
    showSelection = showSelection && sb < se;
    for (std::size_t bi = 0; bi < blocks_.size(); ++bi) {
        const Block& b = blocks_[bi];
        // Blocks wholly above or below the visible height are skipped.
        if (ty + b.y > clipHeight || ty + b.y + b.height < 0)
            continue;
        if (showSelection && sb < b.end + 1 && se > b.begin) {
            cairo_set_source_rgb(cr, 0.66, 0.81, 0.96);
            for (const Line& l : lines_) {
                if (l.block != int(bi))
                    continue;
                // One past the line's end stands for the newline, so a selected empty line still
                // passes this test.
                std::size_t s = std::max(sb, l.begin), e = std::min(se, l.end + 1);
                if (s >= e && !(sb <= l.begin && se > l.end))
                    continue;
                PangoLayoutLine* pl =
                    pango_layout_get_line_readonly(b.layout.get(), l.indexInBlock);
                int* ranges = nullptr;
                int n = 0;
                // One stretch of text can give several ranges when writing directions mix. They
                // come in Pango units from the layout's left edge, in an array the caller has to
                // free.
                pango_layout_line_get_x_ranges(pl, int(s - b.begin), int(e - b.begin), &ranges, &n);
                for (int k = 0; k < n; ++k)
                    cairo_rectangle(cr, tx + ranges[2 * k] / PS, ty + l.y,
                                    (ranges[2 * k + 1] - ranges[2 * k]) / PS, l.height);
                g_free(ranges);
            }
            // The rectangles of the block's lines are collected into one path and filled together.
            cairo_fill(cr);
        }
        if (outline && outline->width > 0) {
            // The glyphs' outlines stroked twice as wide as the ring: the half inside is covered
            // by the glyphs drawn over it.
            cairo_save(cr);
            cairo_move_to(cr, tx, ty + b.y);
            pango_cairo_layout_path(cr, b.layout.get());
            setRgb(cr, outline->color);
            cairo_set_line_width(cr, 2 * outline->width);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
        // Sets the colour of the block's first character as the source for glyphs without a
        // foreground attribute of their own. It has to follow the selection, which leaves its own
        // colour set.
        const TextFormat& f = src_.content->formatAt(toModel(b.begin), *src_.defaultFormat);
        setRgb(cr, f.color.value_or(0));
        cairo_move_to(cr, tx, ty + b.y);
        pango_cairo_show_layout(cr, b.layout.get());
    }
}
} // namespace engine::pangoref
