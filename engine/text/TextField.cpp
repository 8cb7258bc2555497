#include "engine/text/TextField.h"

#include "engine/display/InputEvents.h"
#include "engine/display/Stage.h"
#include "engine/platform/Platform.h"
#include "engine/text/FontContext.h"
#include "engine/text/Utf8.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace engine {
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

constexpr double PS = PANGO_SCALE;

// Plain text as a field keeps it: valid UTF-8, "\n" line ends, no control characters but tabs.
std::string cleanText(std::string_view in) {
    std::string s = utf8::sanitize(in);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t') {
            if (c != 0x7f)
                out += c;
        }
    }
    return out;
}

void setRgb(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                         (rgb & 0xff) / 255.0);
}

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

TextField::TextField() : defaultFormat_(TextFormat::defaults()) {}

// Listeners left on the stage by a drag hold the field weakly: they expire with it.
TextField::~TextField() = default;

std::shared_ptr<TextField> TextField::me() {
    return std::static_pointer_cast<TextField>(shared_from_this());
}

std::shared_ptr<TextField> TextField::label(std::string_view text, const TextFormat& format,
                                            double width, double height, bool wrap) {
    auto f = make<TextField>();
    f->setDefaultTextFormat(format);
    f->setSelectable(false);
    f->setMultiline(wrap);
    f->setWordWrap(wrap);
    f->setSize(width, height);
    f->setMouseEnabled(false);
    f->setText(text);
    return f;
}

void TextField::initialize() {
    addEventListener(KeyboardEvent::KEY_DOWN, engine::bind(me(), &TextField::onKeyDown));
    // Low priority: listeners of the program run first and may cancel the input.
    addEventListener(TextEvent::TEXT_INPUT, engine::bind(me(), &TextField::onTextInput), false,
                     -100);
    addEventListener(TextEvent::TEXT_EDITING, engine::bind(me(), &TextField::onTextEditing));
    addEventListener(MouseEvent::MOUSE_DOWN, engine::bind(me(), &TextField::onMouseDown));
    addEventListener(MouseEvent::MOUSE_MOVE, engine::bind(me(), &TextField::onMouseMove));
    addEventListener(MouseEvent::MOUSE_UP, engine::bind(me(), &TextField::onMouseUp));
    addEventListener(MouseEvent::MOUSE_WHEEL, engine::bind(me(), &TextField::onMouseWheel));
    addEventListener(FocusEvent::FOCUS_IN, engine::bind(me(), &TextField::onFocusIn));
    addEventListener(FocusEvent::FOCUS_OUT, engine::bind(me(), &TextField::onFocusOut));
}

// ---------------------------------------------------------------- content

void TextField::setText(std::string_view text) {
    content_.clear();
    content_.append(cleanText(text), defaultFormat_);
    contentChanged();
}

std::string TextField::htmlText() const {
    return toHtml(content_, defaultFormat_);
}

void TextField::setHtmlText(std::string_view html) {
    content_ = parseHtml(html, defaultFormat_, htmlFeatures_);
    contentChanged();
}

void TextField::appendText(std::string_view text) {
    std::size_t end = content_.text().size();
    content_.replace(end, end, cleanText(text), content_.formatForInsert(end, defaultFormat_));
    contentChanged(true);
}

void TextField::replaceText(std::size_t begin, std::size_t end, std::string_view text) {
    const std::string& t = content_.text();
    std::size_t b = utf8::byteOffset(t, begin), e = utf8::byteOffset(t, std::max(begin, end));
    std::string s = cleanText(text);
    TextFormat f =
        b < e ? content_.formatAt(b, defaultFormat_) : content_.formatForInsert(b, defaultFormat_);
    content_.replace(b, e, s, f);
    auto shift = [&](std::size_t p) {
        if (p >= e)
            return p - (e - b) + s.size();
        if (p > b)
            return b + s.size();
        return p;
    };
    anchor_ = shift(anchor_);
    caret_ = shift(caret_);
    contentChanged(true);
}

void TextField::replaceSelectedText(std::string_view text) {
    std::size_t b = selBegin(), e = selEnd();
    std::string s = cleanText(text);
    TextFormat f =
        b < e ? content_.formatAt(b, defaultFormat_) : content_.formatForInsert(b, defaultFormat_);
    content_.replace(b, e, s, f);
    anchor_ = caret_ = b + s.size();
    contentChanged(true);
}

std::size_t TextField::length() const {
    return utf8::length(content_.text());
}

void TextField::contentChanged(bool keepSelection) {
    willChange();
    const std::string& t = content_.text();
    if (keepSelection) {
        auto fix = [&](std::size_t p) {
            p = std::min(p, t.size());
            while (p > 0 && p < t.size() && (static_cast<unsigned char>(t[p]) & 0xc0) == 0x80)
                --p;
            return p;
        };
        anchor_ = fix(anchor_);
        caret_ = fix(caret_);
    } else {
        anchor_ = caret_ = t.size();
    }
    layoutInvalidated();
    applyAutoSize();
    clampScroll();
    touchRevision();
    if (focused_)
        updateInputMethod();
}

void TextField::visualChanged() {
    willChange();
    touchRevision();
}

void TextField::layoutInvalidated() {
    layoutValid_ = false;
}

// ---------------------------------------------------------------- formats

void TextField::setDefaultTextFormat(const TextFormat& f) {
    defaultFormat_.merge(f);
    // An empty field shows its caret and measures its line in the default format.
    if (content_.empty())
        contentChanged(true);
}

void TextField::setTextFormat(const TextFormat& f, std::optional<std::size_t> begin,
                              std::optional<std::size_t> end) {
    const std::string& t = content_.text();
    std::size_t b = begin ? utf8::byteOffset(t, *begin) : 0;
    std::size_t e = end ? utf8::byteOffset(t, *end) : t.size();
    if (e < b)
        std::swap(b, e);
    if (f.align && !t.empty()) {
        TextFormat para;
        para.align = f.align;
        std::size_t pb = content_.paragraphStart(b);
        std::size_t pe = content_.paragraphEnd(e > b ? e - 1 : e);
        content_.applyFormat(pb, std::min(t.size(), pe + 1), para);
    }
    TextFormat chars = f;
    chars.align.reset();
    content_.applyFormat(b, e, chars);
    contentChanged(true);
}

TextFormat TextField::getTextFormat(std::optional<std::size_t> begin,
                                    std::optional<std::size_t> end) const {
    const std::string& t = content_.text();
    std::size_t b = begin ? utf8::byteOffset(t, *begin) : 0;
    std::size_t e = end ? utf8::byteOffset(t, *end) : t.size();
    if (e <= b)
        return content_.formatAt(b, defaultFormat_);
    std::optional<TextFormat> r;
    for (const FormatSpan& sp : content_.spans()) {
        if (sp.end <= b || sp.begin >= e)
            continue;
        r = r ? r->common(sp.format) : sp.format;
    }
    return r.value_or(defaultFormat_);
}

void TextField::setTextColor(std::uint32_t rgb) {
    defaultFormat_.color = rgb & 0xffffff;
    TextFormat c;
    c.color = rgb & 0xffffff;
    content_.applyFormat(0, content_.text().size(), c);
    contentChanged(true);
}

// ---------------------------------------------------------------- kind and look

void TextField::setType(TextFieldType t) {
    if (t == type_)
        return;
    type_ = t;
    setTabEnabled(t == TextFieldType::Input);
    if (focused_) {
        if (editable())
            updateInputMethod();
        else
            Platform::current().stopTextInput();
    }
    visualChanged();
}

void TextField::setSelectable(bool v) {
    if (v == selectable_)
        return;
    selectable_ = v;
    visualChanged();
}

void TextField::setWordWrap(bool v) {
    if (v == wordWrap_)
        return;
    wordWrap_ = v;
    contentChanged(true);
}

void TextField::setAutoSize(TextFieldAutoSize a) {
    if (a == autoSize_)
        return;
    autoSize_ = a;
    contentChanged(true);
}

void TextField::setBorder(bool v) {
    if (v == border_)
        return;
    border_ = v;
    visualChanged();
}
void TextField::setBorderColor(std::uint32_t rgb) {
    borderColor_ = rgb & 0xffffff;
    if (border_)
        visualChanged();
}
void TextField::setBackground(bool v) {
    if (v == background_)
        return;
    background_ = v;
    visualChanged();
}
void TextField::setBackgroundColor(std::uint32_t rgb) {
    backgroundColor_ = rgb & 0xffffff;
    if (background_)
        visualChanged();
}

void TextField::setDisplayAsPassword(bool v) {
    if (v == password_)
        return;
    password_ = v;
    contentChanged(true);
}

std::optional<std::string> TextField::restrict() const {
    if (!restrict_)
        return std::nullopt;
    return restrict_->pattern();
}

void TextField::setRestrict(std::optional<std::string> pattern) {
    if (pattern)
        restrict_.emplace(*pattern);
    else
        restrict_.reset();
}

// ---------------------------------------------------------------- size and measures

void TextField::setWidth(double w) {
    if (std::isnan(w))
        return;
    w = std::max(0.0, w);
    if (w == width_)
        return;
    willChange();
    width_ = w;
    if (layoutUsesWidth_)
        layoutInvalidated();
    if (wordWrap_)
        applyAutoSize();
    clampScroll();
    touchRevision();
}

void TextField::setHeight(double h) {
    if (std::isnan(h))
        return;
    h = std::max(0.0, h);
    if (h == height_)
        return;
    willChange();
    height_ = h;
    clampScroll();
    touchRevision();
}

void TextField::setSize(double w, double h) {
    setWidth(w);
    setHeight(h);
}

void TextField::applyAutoSize() {
    if (autoSize_ == TextFieldAutoSize::None)
        return;
    ensureLayout();
    double w = wordWrap_ ? width_ : std::ceil(textWidth_) + 2 * GUTTER;
    double h = std::ceil(textHeight_) + 2 * GUTTER;
    if (w != width_) {
        double dx = 0;
        if (autoSize_ == TextFieldAutoSize::Center)
            dx = (width_ - w) / 2;
        if (autoSize_ == TextFieldAutoSize::Right)
            dx = width_ - w;
        willChange();
        width_ = w;
        if (layoutUsesWidth_)
            layoutInvalidated();
        if (dx != 0)
            setX(x() + dx);
    }
    if (h != height_) {
        willChange();
        height_ = h;
    }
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

// ---------------------------------------------------------------- scrolling

double TextField::scrollTop() const {
    ensureLayout();
    if (lines_.empty())
        return 0;
    return lines_[std::clamp(scrollV_, 1, int(lines_.size())) - 1].y;
}

int TextField::maxScrollV() const {
    ensureLayout();
    int n = int(lines_.size());
    if (n == 0)
        return 1;
    double bottom = lines_.back().y + lines_.back().height;
    double view = viewHeight() + 0.01;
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

int TextField::bottomScrollV() const {
    ensureLayout();
    int n = int(lines_.size());
    double top = scrollTop(), view = viewHeight() + 0.01;
    int last = std::min(scrollV_, std::max(1, n));
    for (int i = scrollV_; i < n; ++i) {
        if (lines_[i].y + lines_[i].height - top <= view)
            last = i + 1;
        else
            break;
    }
    return last;
}

double TextField::maxScrollH() const {
    if (wordWrap_)
        return 0;
    ensureLayout();
    return std::max(0.0, std::ceil(textWidth_) - viewWidth());
}

void TextField::setScrollV(int line) {
    int v = std::clamp(line, 1, maxScrollV());
    if (v == scrollV_)
        return;
    willChange();
    scrollV_ = v;
    touchRevision();
    if (focused_)
        updateInputMethod();
    Event e(Event::SCROLL);
    dispatchEvent(e);
}

void TextField::setScrollH(double px) {
    if (std::isnan(px))
        return;
    double v = std::clamp(std::round(px), 0.0, maxScrollH());
    if (v == scrollH_)
        return;
    willChange();
    scrollH_ = v;
    touchRevision();
    if (focused_)
        updateInputMethod();
    Event e(Event::SCROLL);
    dispatchEvent(e);
}

void TextField::clampScroll() {
    // Nothing to check (and no layout to build) while the field shows its start.
    if (scrollV_ > 1)
        scrollV_ = std::clamp(scrollV_, 1, maxScrollV());
    if (scrollH_ > 0)
        scrollH_ = std::clamp(scrollH_, 0.0, maxScrollH());
}

void TextField::scrollToCaret() {
    ensureLayout();
    if (lines_.empty())
        return;
    Rectangle r = caretRectText();
    int line = lineOfDisplayByte(toDisplay(caret_));
    if (line + 1 < scrollV_) {
        setScrollV(line + 1);
    } else if (line + 1 > bottomScrollV()) {
        double bottom = lines_[line].y + lines_[line].height, view = viewHeight() + 0.01;
        int s = scrollV_;
        while (s < line + 1 && bottom - lines_[s - 1].y > view)
            ++s;
        setScrollV(s);
    }
    if (!wordWrap_) {
        double view = viewWidth();
        if (r.x < scrollH_)
            setScrollH(r.x);
        else if (r.x + 1 > scrollH_ + view)
            setScrollH(r.x + 1 - view);
    }
}

// ---------------------------------------------------------------- selection

std::size_t TextField::caretIndex() const {
    return utf8::charIndex(content_.text(), caret_);
}
std::size_t TextField::selectionBeginIndex() const {
    return utf8::charIndex(content_.text(), selBegin());
}
std::size_t TextField::selectionEndIndex() const {
    return utf8::charIndex(content_.text(), selEnd());
}

void TextField::setSelection(std::size_t begin, std::size_t end) {
    const std::string& t = content_.text();
    std::size_t b = utf8::byteOffset(t, begin), e = utf8::byteOffset(t, end);
    if (b == anchor_ && e == caret_)
        return;
    anchor_ = b;
    caret_ = e;
    visualChanged();
    if (focused_)
        updateInputMethod();
}

std::string TextField::selectedText() const {
    return content_.text().substr(selBegin(), selEnd() - selBegin());
}

void TextField::moveCaret(std::size_t byte, bool extend) {
    byte = std::min(byte, content_.text().size());
    if (byte == caret_ && (extend || anchor_ == caret_))
        return;
    caret_ = byte;
    if (!extend)
        anchor_ = byte;
    visualChanged();
    scrollToCaret();
    if (focused_)
        updateInputMethod();
}

// ---------------------------------------------------------------- drawing

void TextField::drawContent(cairo_t* cr) const {
    ensureLayout();
    if (background_) {
        setRgb(cr, backgroundColor_);
        cairo_rectangle(cr, 0, 0, width_, height_);
        cairo_fill(cr);
    }
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width_, height_);
    cairo_clip(cr);
    double tx = GUTTER - scrollH_, ty = GUTTER - scrollTop();
    std::size_t sb = toDisplay(selBegin()), se = toDisplay(selEnd());
    bool showSelection = focused_ && canSelect() && sb < se;
    for (std::size_t bi = 0; bi < blocks_.size(); ++bi) {
        const Block& b = blocks_[bi];
        if (ty + b.y > height_ || ty + b.y + b.height < 0)
            continue;
        if (showSelection && sb < b.end + 1 && se > b.begin) {
            cairo_set_source_rgb(cr, 0.66, 0.81, 0.96);
            for (const Line& l : lines_) {
                if (l.block != int(bi))
                    continue;
                std::size_t s = std::max(sb, l.begin), e = std::min(se, l.end + 1);
                if (s >= e && !(sb <= l.begin && se > l.end))
                    continue;
                PangoLayoutLine* pl =
                    pango_layout_get_line_readonly(b.layout.get(), l.indexInBlock);
                int* ranges = nullptr;
                int n = 0;
                pango_layout_line_get_x_ranges(pl, int(s - b.begin), int(e - b.begin), &ranges, &n);
                for (int k = 0; k < n; ++k)
                    cairo_rectangle(cr, tx + ranges[2 * k] / PS, ty + l.y,
                                    (ranges[2 * k + 1] - ranges[2 * k]) / PS, l.height);
                g_free(ranges);
            }
            cairo_fill(cr);
        }
        const TextFormat& f = content_.formatAt(toModel(b.begin), defaultFormat_);
        setRgb(cr, f.color.value_or(0));
        cairo_move_to(cr, tx, ty + b.y);
        pango_cairo_show_layout(cr, b.layout.get());
    }
    if (focused_ && editable() && (sb == se || !composition_.empty())) {
        Rectangle r = caretRectText();
        const TextFormat& f = content_.formatForInsert(caret_, defaultFormat_);
        setRgb(cr, f.color.value_or(0));
        cairo_rectangle(cr, std::round(tx + r.x), ty + r.y, 1, r.height);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    if (border_) {
        setRgb(cr, borderColor_);
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, 0.5, 0.5, std::max(0.0, width_ - 1), std::max(0.0, height_ - 1));
        cairo_stroke(cr);
    }
}

bool TextField::hitTestContent(Point local, bool) const {
    return contentBounds().contains(local.x, local.y);
}

bool TextField::acceptsFocusOnClick() const {
    return editable() || selectable_;
}

// ---------------------------------------------------------------- editing

bool TextField::userInsert(std::string_view in, bool) {
    if (!editable())
        return false;
    std::string s = cleanText(in);
    std::string filtered;
    filtered.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t at = i;
        char32_t c = utf8::next(s, i);
        // Line ends stay in a multiline field (Enter always gives one); a one-line field takes
        // them, and tabs, as spaces.
        if (c == '\n' && multiline_) {
            filtered += '\n';
            continue;
        }
        if (c == '\n' || c == '\t') {
            if (!multiline_ || c == '\n')
                c = ' ';
        }
        if (restrict_ && !restrict_->allows(c))
            continue;
        if (c == ' ')
            filtered += ' ';
        else
            filtered.append(s, at, i - at);
    }
    if (maxChars_ > 0) {
        const std::string& t = content_.text();
        std::size_t kept =
            utf8::length(t) -
            utf8::length(std::string_view(t).substr(selBegin(), selEnd() - selBegin()));
        std::size_t room = std::size_t(maxChars_) > kept ? std::size_t(maxChars_) - kept : 0;
        filtered.resize(utf8::byteOffset(filtered, room));
    }
    if (filtered.empty())
        return false;
    std::size_t b = selBegin(), e = selEnd();
    TextFormat f =
        b < e ? content_.formatAt(b, defaultFormat_) : content_.formatForInsert(b, defaultFormat_);
    content_.replace(b, e, filtered, f);
    anchor_ = caret_ = b + filtered.size();
    contentChanged(true);
    scrollToCaret();
    dispatchChange();
    return true;
}

bool TextField::userDelete(std::size_t b, std::size_t e) {
    if (!editable() || b >= e)
        return false;
    content_.replace(b, e, "", defaultFormat_);
    anchor_ = caret_ = b;
    contentChanged(true);
    scrollToCaret();
    dispatchChange();
    return true;
}

void TextField::dispatchChange() {
    Event e(Event::CHANGE, true);
    dispatchEvent(e);
}

void TextField::updateInputMethod() {
    if (!focused_ || !editable())
        return;
    Rectangle local = caretRect();
    Matrix m = concatenatedMatrix();
    Rectangle global =
        m.transformRect({local.x, local.y, std::max(1.0, local.width), local.height});
    if (global == imeRect_ && Platform::current().textInputActive())
        return;
    imeRect_ = global;
    Platform::current().startTextInput(global);
}

std::size_t TextField::lineStartByte(std::size_t m) const {
    ensureLayout();
    if (lines_.empty())
        return 0;
    return toModel(lines_[lineOfDisplayByte(toDisplay(m))].begin);
}

std::size_t TextField::lineEndByte(std::size_t m) const {
    ensureLayout();
    if (lines_.empty())
        return 0;
    return toModel(lines_[lineOfDisplayByte(toDisplay(m))].end);
}

std::size_t TextField::verticalMove(int n) const {
    ensureLayout();
    if (lines_.empty())
        return caret_;
    int line = lineOfDisplayByte(toDisplay(caret_));
    int target = std::clamp(line + n, 0, int(lines_.size()) - 1);
    if (target == line)
        return n < 0 ? lineStartByte(caret_) : lineEndByte(caret_);
    Rectangle r = caretRectText();
    const Line& l = lines_[target];
    return modelByteAtTextPoint(r.x, l.y + l.height / 2);
}

std::size_t TextField::wordBoundary(std::size_t byte, bool forward) const {
    const std::string& t = content_.text();
    auto space = [&](std::size_t i) { return t[i] == ' ' || t[i] == '\n' || t[i] == '\t'; };
    if (forward) {
        std::size_t i = byte;
        while (i < t.size() && space(i))
            i = utf8::nextBoundary(t, i);
        while (i < t.size() && !space(i))
            i = utf8::nextBoundary(t, i);
        return i;
    }
    std::size_t i = byte;
    while (i > 0 && space(utf8::prevBoundary(t, i)))
        i = utf8::prevBoundary(t, i);
    while (i > 0 && !space(utf8::prevBoundary(t, i)))
        i = utf8::prevBoundary(t, i);
    return i;
}

// ---------------------------------------------------------------- event handlers

void TextField::onKeyDown(Event& ev) {
    auto* k = ev.as<KeyboardEvent>();
    if (!k || ev.target() != this || !canSelect())
        return;
    // While the input method composes, keys belong to it.
    if (!composition_.empty())
        return;
    const std::string& t = content_.text();
    bool shift = k->shiftKey, ctrl = k->ctrlKey;
    bool hasSel = selBegin() != selEnd();
    switch (k->keyCode) {
    case 8: // Backspace
        if (hasSel)
            userDelete(selBegin(), selEnd());
        else if (caret_ > 0)
            userDelete(ctrl ? wordBoundary(caret_, false) : utf8::prevBoundary(t, caret_), caret_);
        break;
    case 46: // Delete
        if (hasSel)
            userDelete(selBegin(), selEnd());
        else if (caret_ < t.size())
            userDelete(caret_, ctrl ? wordBoundary(caret_, true) : utf8::nextBoundary(t, caret_));
        break;
    case 37: // Left
        if (hasSel && !shift)
            moveCaret(selBegin(), false);
        else
            moveCaret(ctrl ? wordBoundary(caret_, false) : utf8::prevBoundary(t, caret_), shift);
        break;
    case 39: // Right
        if (hasSel && !shift)
            moveCaret(selEnd(), false);
        else
            moveCaret(ctrl ? wordBoundary(caret_, true) : utf8::nextBoundary(t, caret_), shift);
        break;
    case 38:
        moveCaret(verticalMove(-1), shift);
        break; // Up
    case 40:
        moveCaret(verticalMove(1), shift);
        break; // Down
    case 33:
        moveCaret(verticalMove(-std::max(1, bottomScrollV() - scrollV_ + 1)), shift);
        break;
    case 34:
        moveCaret(verticalMove(std::max(1, bottomScrollV() - scrollV_ + 1)), shift);
        break;
    case 36:
        moveCaret(ctrl ? 0 : lineStartByte(caret_), shift);
        break; // Home
    case 35:
        moveCaret(ctrl ? t.size() : lineEndByte(caret_), shift);
        break; // End
    case 13:   // Enter
        if (editable() && multiline_)
            userInsert("\n", true);
        break;
    case 65: // A
        if (ctrl) {
            anchor_ = 0;
            caret_ = t.size();
            visualChanged();
            if (focused_)
                updateInputMethod();
        }
        break;
    case 67: // C
        if (ctrl && hasSel && !password_)
            Platform::current().setClipboardText(selectedText());
        break;
    case 88: // X
        if (ctrl && hasSel && !password_ && editable()) {
            Platform::current().setClipboardText(selectedText());
            userDelete(selBegin(), selEnd());
        }
        break;
    case 86: // V
        if (ctrl && editable())
            userInsert(Platform::current().clipboardText());
        break;
    default:
        break;
    }
}

void TextField::onTextInput(Event& ev) {
    auto* te = ev.as<TextEvent>();
    if (!te || ev.target() != this || ev.isDefaultPrevented() || !editable())
        return;
    bool hadComposition = !composition_.empty();
    composition_.clear();
    compositionCursor_ = 0;
    if (!userInsert(te->text) && hadComposition) {
        layoutInvalidated();
        visualChanged();
        if (focused_)
            updateInputMethod();
    }
}

void TextField::onTextEditing(Event& ev) {
    auto* te = ev.as<TextEvent>();
    if (!te || ev.target() != this || !editable())
        return;
    std::string comp = cleanText(te->text);
    std::replace(comp.begin(), comp.end(), '\n', ' ');
    if (comp == composition_ && te->cursor == compositionCursor_)
        return;
    willChange();
    composition_ = std::move(comp);
    compositionCursor_ = std::clamp(te->cursor, 0, int(utf8::length(composition_)));
    layoutInvalidated();
    touchRevision();
    scrollToCaret();
    if (focused_)
        updateInputMethod();
}

void TextField::onMouseDown(Event& ev) {
    auto* m = ev.as<MouseEvent>();
    if (!m || !canSelect())
        return;
    // The stage has given the focus already (it asks "mouseFocusChange" first).
    Stage* st = stage();
    Point local =
        ev.target() == this ? Point{m->localX, m->localY} : globalToLocal({m->stageX, m->stageY});
    moveCaret(modelByteAtTextPoint(local.x - GUTTER + scrollH_, local.y - GUTTER + scrollTop()),
              m->shiftKey);
    dragging_ = true;
    if (st) {
        auto sp = std::static_pointer_cast<EventDispatcher>(st->shared_from_this());
        sp->addEventListener(MouseEvent::MOUSE_MOVE,
                             engine::bind(me(), &TextField::onStageMouseMove));
        sp->addEventListener(MouseEvent::MOUSE_UP, engine::bind(me(), &TextField::onStageMouseUp));
        dragStage_ = sp;
    }
}

void TextField::dragTo(double lx, double ly) {
    if (!dragging_)
        return;
    if (ly < 0 && scrollV_ > 1)
        setScrollV(scrollV_ - 1);
    else if (ly > height_ && scrollV_ < maxScrollV())
        setScrollV(scrollV_ + 1);
    moveCaret(modelByteAtTextPoint(lx - GUTTER + scrollH_, ly - GUTTER + scrollTop()), true);
}

void TextField::onMouseMove(Event& ev) {
    auto* m = ev.as<MouseEvent>();
    if (!m || !dragging_ || ev.target() != this)
        return;
    dragTo(m->localX, m->localY);
}

void TextField::onStageMouseMove(Event& ev) {
    auto* m = ev.as<MouseEvent>();
    if (!m || !dragging_ || ev.target() == this)
        return;
    Point p = globalToLocal({m->stageX, m->stageY});
    dragTo(p.x, p.y);
}

void TextField::onMouseUp(Event& ev) {
    if (ev.target() == this)
        endDrag();
}

void TextField::onStageMouseUp(Event& ev) {
    if (ev.target() != this)
        endDrag();
}

void TextField::endDrag() {
    dragging_ = false;
    if (auto s = dragStage_.lock()) {
        s->removeEventListener(MouseEvent::MOUSE_MOVE,
                               engine::bind(me(), &TextField::onStageMouseMove));
        s->removeEventListener(MouseEvent::MOUSE_UP,
                               engine::bind(me(), &TextField::onStageMouseUp));
    }
    dragStage_.reset();
}

void TextField::onMouseWheel(Event& ev) {
    auto* m = ev.as<MouseEvent>();
    if (!m || !mouseWheelEnabled_ || m->delta == 0)
        return;
    setScrollV(scrollV_ - m->delta);
}

void TextField::onFocusIn(Event& ev) {
    if (ev.target() != this)
        return;
    focused_ = true;
    visualChanged();
    imeRect_ = {};
    if (editable())
        updateInputMethod();
}

void TextField::onFocusOut(Event& ev) {
    if (ev.target() != this)
        return;
    focused_ = false;
    endDrag();
    if (!composition_.empty()) {
        composition_.clear();
        layoutInvalidated();
    }
    if (editable())
        Platform::current().stopTextInput();
    visualChanged();
}

} // namespace engine
