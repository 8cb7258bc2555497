// TextField's layout: the Pango cache (one layout per paragraph, reused while unchanged), the
// measures read from it and the positions of characters and the caret.
#include "engine/text/TextField.h"

#include "engine/text/FontContext.h"
#include "engine/text/TextFieldDetail.h"
#include "engine/text/Utf8.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace engine {

using textfield::PS;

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
    if (f.color != base.color) {
        std::uint32_t c = f.color.value_or(0);
        insertAttr(list,
                   pango_attr_foreground_new(guint16(((c >> 16) & 0xff) * 257),
                                             guint16(((c >> 8) & 0xff) * 257),
                                             guint16((c & 0xff) * 257)),
                   b, e, change);
    }
}

} // namespace

void TextField::LayoutUnref::operator()(PangoLayout* p) const {
    if (p)
        g_object_unref(p);
}

double TextField::textWidth() const {
    ensureLayout();
    return textWidth_;
}

double TextField::textHeight() const {
    ensureLayout();
    return textHeight_;
}

int TextField::numLines() const {
    ensureLayout();
    return static_cast<int>(lines_.size());
}

std::string TextField::getLineText(int i) const {
    ensureLayout();
    if (i < 0 || i >= int(lines_.size()))
        return {};
    std::size_t b = toModel(lines_[i].begin), e = toModel(lines_[i].end);
    return content_.text().substr(b, e > b ? e - b : 0);
}

int TextField::getLineIndexOfChar(std::size_t charIndex) const {
    ensureLayout();
    return lineOfDisplayByte(toDisplay(utf8::byteOffset(content_.text(), charIndex)));
}

int TextField::getCharIndexAtPoint(double x, double y) const {
    ensureLayout();
    double tx = x - GUTTER + scrollH_, ty = y - GUTTER + scrollTop();
    for (const Line& l : lines_) {
        if (ty < l.y || ty >= l.y + l.height)
            continue;
        const Block& b = blocks_[l.block];
        int index = 0, trailing = 0;
        if (!pango_layout_xy_to_index(b.layout.get(), int(tx * PS), int((ty - b.y) * PS), &index,
                                      &trailing))
            return -1;
        return int(utf8::charIndex(content_.text(), toModel(b.begin + index)));
    }
    return -1;
}

// ---------------------------------------------------------------- layout

std::size_t TextField::toDisplay(std::size_t m) const {
    const std::string& t = content_.text();
    m = std::min(m, t.size());
    std::size_t d = password_ ? utf8::charIndex(t, m) : m;
    if (!composition_.empty() && m > caret_)
        d += password_ ? utf8::length(composition_) : composition_.size();
    return d;
}

std::size_t TextField::toModel(std::size_t d) const {
    const std::string& t = content_.text();
    if (!composition_.empty()) {
        std::size_t c = toDisplay(caret_);
        std::size_t len = password_ ? utf8::length(composition_) : composition_.size();
        if (d >= c + len)
            d -= len;
        else if (d > c)
            d = c;
    }
    if (password_)
        return utf8::byteOffset(t, d);
    d = std::min(d, t.size());
    while (d > 0 && d < t.size() && (static_cast<unsigned char>(t[d]) & 0xc0) == 0x80)
        --d;
    return d;
}

void TextField::ensureLayout() const {
    if (!layoutValid_)
        buildLayout();
}

void TextField::buildLayout() const {
    layoutValid_ = true;
    const std::string& t = content_.text();
    // What is shown: the text with the composition at the caret, or stars for a password.
    std::size_t compAt = std::string::npos, compLen = 0;
    if (password_) {
        display_.clear();
        std::size_t n = 0;
        for (std::size_t i = 0; i < t.size(); i = utf8::nextBoundary(t, i)) {
            if (i == caret_ && !composition_.empty()) {
                compAt = n;
                compLen = utf8::length(composition_);
                display_.append(compLen, '*');
                n += compLen;
            }
            display_ += t[i] == '\n' ? '\n' : '*';
            ++n;
        }
        if (compAt == std::string::npos && !composition_.empty()) {
            compAt = display_.size();
            compLen = utf8::length(composition_);
            display_.append(compLen, '*');
        }
    } else if (!composition_.empty()) {
        display_ = t;
        compAt = std::min(caret_, t.size());
        compLen = composition_.size();
        display_.insert(compAt, composition_);
    } else {
        display_ = t;
    }

    lines_.clear();
    textWidth_ = textHeight_ = 0;
    TextFormatAlign defAlign = defaultFormat_.align.value_or(TextFormatAlign::Left);
    layoutUsesWidth_ = wordWrap_;

    // One block per paragraph. Blocks of the last layout whose paragraph did not change are kept.
    std::vector<Block> old = std::move(blocks_);
    blocks_.clear();
    std::size_t reuseFrom = 0;
    PangoContext* ctx = sharedPangoContext();
    double availW = viewWidth();
    double y = 0, lastLeading = 0;
    bool anyPara = false;
    const std::vector<FormatSpan>& spans = content_.spans();
    std::size_t si = 0; // first span that may reach the paragraph
    for (std::size_t pos = 0;;) {
        std::size_t nl = display_.find('\n', pos);
        std::size_t end = nl == std::string::npos ? display_.size() : nl;
        std::size_t m = toModel(pos);
        bool emptyLast = m >= t.size();
        TextFormatAlign align =
            t.empty() || (emptyLast && pos > 0) ? defAlign : content_.paragraphAlign(m, defAlign);
        TextFormat base = emptyLast ? content_.formatForInsert(m, defaultFormat_)
                                    : content_.formatAt(m, defaultFormat_);
        double leading = base.leading.value_or(0);

        BlockKey key;
        key.text.assign(display_, pos, end - pos);
        while (si < spans.size() && toDisplay(spans[si].end) < pos)
            ++si;
        for (std::size_t k = si; k < spans.size(); ++k) {
            const FormatSpan& sp = spans[k];
            std::size_t b = toDisplay(sp.begin), e = toDisplay(sp.end);
            if (b > end)
                break;
            if (compAt != std::string::npos) {
                if (sp.end == caret_)
                    e = compAt;
                if (sp.begin == caret_)
                    b = compAt;
            }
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
        if (wordWrap_)
            key.width = std::max(1, int(availW * PS));
        else if (align != TextFormatAlign::Left)
            key.width = int(availW * PS);
        if (align != TextFormatAlign::Left)
            layoutUsesWidth_ = true;

        Block blk;
        // Paragraphs keep their order, so the search for a match goes forward only.
        for (std::size_t k = reuseFrom; k < old.size(); ++k) {
            if (old[k].layout && old[k].key == key) {
                blk = std::move(old[k]);
                reuseFrom = k + 1;
                break;
            }
        }
        if (!blk.layout) {
            blk.key = std::move(key);
            makeBlockLayout(blk, ctx);
        }
        blk.begin = pos;
        blk.end = end;
        blk.y = y;
        for (std::size_t i = 0; i < blk.lines.size(); ++i) {
            PangoLayoutLine* line = pango_layout_get_line_readonly(blk.layout.get(), int(i));
            Line l;
            l.block = int(blocks_.size());
            l.indexInBlock = int(i);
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

void TextField::makeBlockLayout(Block& blk, PangoContext* ctx) const {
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
        const TextFormat& cf = content_.formatForInsert(caret_, defaultFormat_);
        addFormatAttrs(attrs.get(), cf, key.base, b, e, true);
        insertAttr(attrs.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), b, e, true);
        any = true;
    }
    if (any)
        pango_layout_set_attributes(layout, attrs.get());
    pango_layout_set_spacing(layout, int(key.base.leading.value_or(0) * PS));
    PangoAlignment pa = key.align == TextFormatAlign::Center  ? PANGO_ALIGN_CENTER
                        : key.align == TextFormatAlign::Right ? PANGO_ALIGN_RIGHT
                                                              : PANGO_ALIGN_LEFT;
    pango_layout_set_alignment(layout, pa);
    if (wordWrap_) {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_width(layout, key.width);
    } else if (key.width >= 0) {
        // Not wrapped but aligned in the field: the layout gets the field's width when every
        // line fits in it, its own width otherwise.
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_width(layout, std::max(logical.width, key.width));
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    blk.height = logical.height / PS;
    blk.lines.clear();
    std::unique_ptr<PangoLayoutIter, IterFree> it(pango_layout_get_iter(layout));
    do {
        PangoRectangle lr;
        pango_layout_iter_get_line_extents(it.get(), nullptr, &lr);
        blk.lines.emplace_back(lr.y / PS, lr.height / PS);
    } while (pango_layout_iter_next_line(it.get()));
}

int TextField::lineOfDisplayByte(std::size_t d) const {
    if (lines_.empty())
        return 0;
    // The last line that starts at or before d.
    auto it = std::upper_bound(lines_.begin(), lines_.end(), d,
                               [](std::size_t v, const Line& l) { return v < l.begin; });
    if (it == lines_.begin())
        return 0;
    return int(std::distance(lines_.begin(), it) - 1);
}

std::size_t TextField::modelByteAtTextPoint(double x, double y) const {
    ensureLayout();
    if (lines_.empty())
        return 0;
    const Line* hit = &lines_.back();
    for (const Line& l : lines_)
        if (y < l.y + l.height) {
            hit = &l;
            break;
        }
    const Block& b = blocks_[hit->block];
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(b.layout.get(), int(x * PS),
                             int((hit->y - b.y + hit->height / 2) * PS), &index, &trailing);
    std::size_t d = b.begin + std::size_t(index);
    for (int k = 0; k < trailing && d < hit->end; ++k)
        d = utf8::nextBoundary(display_, d);
    d = std::clamp(d, hit->begin, hit->end);
    return toModel(d);
}

Rectangle TextField::caretRectText() const {
    ensureLayout();
    std::size_t d = toDisplay(caret_);
    if (!composition_.empty()) {
        std::string_view comp = composition_;
        std::size_t cursor = std::size_t(std::max(0, compositionCursor_));
        d += password_ ? std::min(cursor, utf8::length(comp)) : utf8::byteOffset(comp, cursor);
    }
    for (const Block& b : blocks_) {
        if (d < b.begin || d > b.end)
            continue;
        PangoRectangle strong;
        pango_layout_get_cursor_pos(b.layout.get(), int(d - b.begin), &strong, nullptr);
        return {strong.x / PS, b.y + strong.y / PS, 1, strong.height / PS};
    }
    return {0, 0, 1, defaultFormat_.size.value_or(12)};
}

Rectangle TextField::caretRect() const {
    Rectangle r = caretRectText();
    r.x += GUTTER - scrollH_;
    r.y += GUTTER - scrollTop();
    return r;
}

} // namespace engine
