/*
 * Keeps a field's styled text, size, scroll and look, and paints them through a cached layout.
 * Changes to the text, its formats or the wrapping end in contentChanged(), which refits the
 * selection, drops the layout, resizes, clamps the scroll and marks a new revision; changes to the
 * look alone go through visualChanged() and keep the layout. Callers' character indexes become
 * UTF-8 byte offsets before they reach content_ or the editor. While the field is focused,
 * contentChanged() and the scroll setters also pass the caret's place to the input method.
 */
#include "engine/text/TextField.h"

#include "engine/display/InputEvents.h"
#include "engine/display/Stage.h"
#include "engine/platform/Platform.h"
#include "engine/text/TextFieldDetail.h"
#include "engine/util/Utf8.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace textfield {
// Sanitizing comes first, so the loop can work byte by byte: what it drops or rewrites is ASCII,
// which never occurs inside a multi-byte UTF-8 character. "a\r\nb" becomes "a\nb", and a lone "\r"
// also gives one "\n".
std::string cleanText(std::string_view in) {
    std::string s = utf8::sanitize(in);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\r') {
            out += '\n';
            // Skips the "\n" of a "\r\n" pair, which would otherwise count as a second line end.
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t') {
            // DEL lies above 0x20 and so passes the range test. The unsigned cast in that test
            // keeps bytes from 0x80 up, which are negative where char is signed.
            if (c != 0x7f)
                out += c;
        }
    }
    return out;
}
} // namespace textfield

using textfield::cleanText;

namespace {
// Takes 0xRRGGBB and scales each byte to cairo's 0 to 1 range: 0xff8000 gives 1.0, about 0.502 and
// 0.
void setRgb(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                         (rgb & 0xff) / 255.0);
}
} // namespace

TextField::TextField() : defaultFormat_(TextFormat::defaults()) {}

// Listeners left on the stage by a drag hold the field weakly: they expire with it.
TextField::~TextField() = default;

// Works only once a shared_ptr owns the field; in the constructor shared_from_this() would throw.
// That is why the listeners are bound in initialize().
std::shared_ptr<TextField> TextField::me() {
    return std::static_pointer_cast<TextField>(shared_from_this());
}

std::shared_ptr<TextField> TextField::label(std::string_view text, const TextFormat& format,
                                            double width, double height, bool wrap) {
    auto f = make<TextField>();
    // Must precede setText(), which stamps the text with the default format of that moment.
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
    // Cleaning before the append keeps byte offsets, lengths and line ends consistent for all
    // later edits.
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
    // An insertion at the end takes the format that formatForInsert() finds there, not simply the
    // default one.
    content_.replace(end, end, cleanText(text), content_.formatForInsert(end, defaultFormat_));
    contentChanged(true);
}

void TextField::replaceText(std::size_t begin, std::size_t end, std::string_view text) {
    const std::string& t = content_.text();
    // An end before begin is raised to begin, so the call becomes an insertion instead of a
    // reversed range.
    std::size_t b = utf8::byteOffset(t, begin), e = utf8::byteOffset(t, std::max(begin, end));
    std::string s = cleanText(text);
    TextFormat f =
        b < e ? content_.formatAt(b, defaultFormat_) : content_.formatForInsert(b, defaultFormat_);
    content_.replace(b, e, s, f);
    // Carries the anchor and caret over the edit. Replacing bytes 2 to 5 with 4 bytes moves
    // position 8 to 8 - 3 + 4 = 9, sends position 3 to the end of the new text at 6, and leaves
    // position 2 alone. For a pure insertion a caret exactly at that point moves behind the new
    // text.
    auto shift = [&](std::size_t p) {
        if (p >= e)
            return p - (e - b) + s.size();
        if (p > b)
            return b + s.size();
        return p;
    };
    editor_.place(shift(editor_.anchor()), shift(editor_.caret()));
    contentChanged(true);
}

void TextField::replaceSelectedText(std::string_view text) {
    std::size_t b = selBegin(), e = selEnd();
    std::string s = cleanText(text);
    TextFormat f =
        b < e ? content_.formatAt(b, defaultFormat_) : content_.formatForInsert(b, defaultFormat_);
    content_.replace(b, e, s, f);
    // Both ends go behind the inserted text, so nothing stays selected. Unlike typing, this path
    // dispatches no "change".
    editor_.place(b + s.size(), b + s.size());
    contentChanged(true);
}

std::size_t TextField::length() const {
    return utf8::length(content_.text());
}

// The order matters: the layout is dropped before applyAutoSize() measures it, and the scroll is
// clamped after the size is final, since its limits depend on the view's height and width. The
// input method comes last because its rectangle is read from the new layout.
void TextField::contentChanged(bool keepSelection) {
    willChange();
    editor_.fitToText(keepSelection);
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
    layout_.invalidate();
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
    // Alignment belongs to whole paragraphs, so it is applied to a widened range, apart from the
    // other members.
    if (f.align && !t.empty()) {
        TextFormat para;
        para.align = f.align;
        std::size_t pb = content_.paragraphStart(b);
        // Looks at the last character inside the range, not the one behind it. In "ab\ncd" the
        // range 0 to 3 ends just after the line end, and the second paragraph keeps its alignment.
        std::size_t pe = content_.paragraphEnd(e > b ? e - 1 : e);
        content_.applyFormat(pb, std::min(t.size(), pe + 1), para);
    }
    TextFormat chars = f;
    // Without this reset the alignment would also land on part of a paragraph.
    chars.align.reset();
    content_.applyFormat(b, e, chars);
    contentChanged(true);
}

TextFormat TextField::getTextFormat(std::optional<std::size_t> begin,
                                    std::optional<std::size_t> end) const {
    const std::string& t = content_.text();
    std::size_t b = begin ? utf8::byteOffset(t, *begin) : 0;
    std::size_t e = end ? utf8::byteOffset(t, *end) : t.size();
    // An empty or reversed range has no characters to compare, so the format at its start answers.
    if (e <= b)
        return content_.formatAt(b, defaultFormat_);
    std::optional<TextFormat> r;
    for (const FormatSpan& sp : content_.spans()) {
        if (sp.end <= b || sp.begin >= e)
            continue;
        // The first overlapping span seeds the result and later ones can only narrow it: a bold
        // red and a bold blue span leave bold set and the colour unset.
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
    // No focus event follows a change of type, so a focused field has to start or stop text input
    // itself. editable() reads type_, which is already the new one here.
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
void TextField::setOutline(std::optional<TextOutline> outline) {
    if (outline)
        outline->color &= 0xffffff;
    outline_ = outline;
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

// ---------------------------------------------------------------- size and measures

void TextField::setWidth(double w) {
    // std::max(0.0, NaN) returns 0.0, so without this check a NaN would silently collapse the
    // field.
    if (std::isnan(w))
        return;
    w = std::max(0.0, w);
    if (w == width_)
        return;
    willChange();
    width_ = w;
    // A layout that does not depend on the width stays cached, which spares laying out the text on
    // each resize.
    if (layout_.usesWidth())
        layoutInvalidated();
    // With word wrap a new width moves the line breaks, and so the height that autoSize has to
    // follow.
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

// Leaves touchRevision() to its callers. Both sizes are computed before anything changes, since
// the width branch may invalidate the layout that l refers to.
void TextField::applyAutoSize() {
    if (autoSize_ == TextFieldAutoSize::None)
        return;
    const TextLayout& l = layout();
    double w = wordWrap_ ? width_ : std::ceil(l.textWidth()) + 2 * GUTTER;
    double h = std::ceil(l.textHeight()) + 2 * GUTTER;
    if (w != width_) {
        double dx = 0;
        // Moves x so that the centre or right edge stays put: shrinking from 100 to 60 shifts the
        // field by 20 for Center and by 40 for Right. Growth gives a negative shift.
        if (autoSize_ == TextFieldAutoSize::Center)
            dx = (width_ - w) / 2;
        if (autoSize_ == TextFieldAutoSize::Right)
            dx = width_ - w;
        willChange();
        width_ = w;
        if (layout_.usesWidth())
            layoutInvalidated();
        if (dx != 0)
            setX(x() + dx);
    }
    if (h != height_) {
        willChange();
        height_ = h;
    }
}

// ---------------------------------------------------------------- scrolling

double TextField::scrollTop() const {
    return layout().lineTop(scrollV_);
}

int TextField::maxScrollV() const {
    return layout().maxScrollV(viewHeight());
}

int TextField::bottomScrollV() const {
    return layout().bottomScrollV(scrollV_, viewHeight());
}

double TextField::maxScrollH() const {
    if (wordWrap_)
        return 0;
    return std::max(0.0, std::ceil(layout().textWidth()) - viewWidth());
}

void TextField::setScrollV(int line) {
    // Out-of-range lines are clamped, so callers may pass scrollV_ plus or minus any step.
    // std::clamp needs maxScrollV() to be at least 1.
    int v = std::clamp(line, 1, maxScrollV());
    // Returning here also means that "scroll" is dispatched only when the position really moves.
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
    // Neither the rounding nor the clamp would stop a NaN from reaching scrollH_.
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

// Writes the members directly, so a scroll pulled back by shorter text or a larger field
// dispatches no "scroll".
void TextField::clampScroll() {
    // Nothing to check (and no layout to build) while the field shows its start.
    if (scrollV_ > 1)
        scrollV_ = std::clamp(scrollV_, 1, maxScrollV());
    if (scrollH_ > 0)
        scrollH_ = std::clamp(scrollH_, 0.0, maxScrollH());
}

void TextField::scrollToCaret() {
    const TextLayout& lay = layout();
    if (lay.lineCount() == 0)
        return;
    Rectangle r = caretRectText();
    int line = lay.lineOfDisplayByte(toDisplay(editor_.caret()));
    // line counts from 0 and scrollV_ from 1, hence the + 1 in these comparisons.
    if (line + 1 < scrollV_) {
        setScrollV(line + 1);
    } else if (line + 1 > bottomScrollV()) {
        double bottom = lay.line(line).y + lay.line(line).height, view = viewHeight() + 0.01;
        int s = scrollV_;
        while (s < line + 1 && bottom - lay.line(s - 1).y > view)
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

// ---------------------------------------------------------------- drawing

void TextField::drawContent(cairo_t* cr) const {
    if (background_) {
        setRgb(cr, backgroundColor_);
        cairo_rectangle(cr, 0, 0, width_, height_);
        cairo_fill(cr);
    }
    cairo_save(cr);
    // The clip keeps scrolled text and the caret inside the field; the border is drawn after the
    // restore, outside this clip.
    cairo_rectangle(cr, 0, 0, width_, height_);
    cairo_clip(cr);
    // Text space starts inside the gutter and moves against the scroll. The mouse handlers apply
    // the inverse, so both must change together.
    double tx = GUTTER - scrollH_, ty = GUTTER - scrollTop();
    std::size_t sb = toDisplay(selBegin()), se = toDisplay(selEnd());
    layout().draw(cr, tx, ty, height_, focused_ && canSelect(), selBegin(), selEnd(), outline_);
    // A selection hides the caret, unless a composition is open and the user needs to see where it
    // is being typed.
    if (focused_ && editable() && (sb == se || !editor_.composition().empty())) {
        Rectangle r = caretRectText();
        const TextFormat& f = content_.formatForInsert(editor_.caret(), defaultFormat_);
        setRgb(cr, f.color.value_or(0));
        cairo_rectangle(cr, std::round(tx + r.x), ty + r.y, 1, r.height);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    if (border_) {
        setRgb(cr, borderColor_);
        cairo_set_line_width(cr, 1);
        // The half-pixel inset centres the 1-pixel line on whole pixels when unscaled: a width of
        // 100 strokes from 0.5 to 99.5 and covers exactly 0 to 100.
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

} // namespace engine
