// TextField's editing: caret and selection, user edits filtered by restrict and maxChars, keys,
// the input method's composition, mouse selection, the wheel and focus.
#include "engine/text/TextField.h"

#include "engine/display/InputEvents.h"
#include "engine/display/Stage.h"
#include "engine/platform/Platform.h"
#include "engine/text/TextFieldDetail.h"
#include "engine/text/Utf8.h"

#include <algorithm>
#include <cmath>

namespace engine {

using textfield::cleanText;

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

// Converts character indexes to byte offsets: begin becomes the anchor and end the caret, so a
// begin past end leaves the caret at the left side of the selection. In "aéb", where é takes two
// bytes, characters 1 to 2 become bytes 1 to 3. The view does not scroll.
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

// Shared by keys and mouse. With extend the anchor stays and the selection spans anchor to caret;
// without it the anchor follows and the selection collapses. The byte is cut to the text's size
// but must already lie on a character boundary.
void TextField::moveCaret(std::size_t byte, bool extend) {
    byte = std::min(byte, content_.text().size());
    // A caret that stays put can still end a selection: with anchor 2 and caret 5, a plain move to
    // 5 goes on and sets the anchor to 5.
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

// ---------------------------------------------------------------- editing

bool TextField::userInsert(std::string_view in, bool) {
    if (!editable())
        return false;
    std::string s = cleanText(in);
    std::string filtered;
    filtered.reserve(s.size());
    // Goes character by character: `at` keeps the first byte while utf8::next moves i past the
    // last, so a character of several bytes is copied or dropped whole.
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
        // Tests the character as converted above, so a line end pasted into a one-line field gets
        // in only if the pattern allows a space.
        if (restrict_ && !restrict_->allows(c))
            continue;
        // Written out because the source bytes at `at` may still be the tab or line end that the
        // space replaces.
        if (c == ' ')
            filtered += ' ';
        else
            filtered.append(s, at, i - at);
    }
    // The selection is about to be replaced, so it does not count. With a limit of 10, 8
    // characters of text and 3 of them selected, 5 are kept and 5 may enter. Text already over the
    // limit gives room 0, where a plain unsigned subtraction would wrap to a huge number.
    if (maxChars_ > 0) {
        const std::string& t = content_.text();
        std::size_t kept =
            utf8::length(t) -
            utf8::length(std::string_view(t).substr(selBegin(), selEnd() - selBegin()));
        std::size_t room = std::size_t(maxChars_) > kept ? std::size_t(maxChars_) - kept : 0;
        // The room is in characters but resize takes bytes; converting it makes the cut fall
        // between characters.
        filtered.resize(utf8::byteOffset(filtered, room));
    }
    // Leaves the selection as it is, so typing a refused character over selected text deletes
    // nothing.
    if (filtered.empty())
        return false;
    // Replaced text hands on the format of its first character; at a bare caret formatForInsert
    // picks it.
    std::size_t b = selBegin(), e = selEnd();
    TextFormat f =
        b < e ? content_.formatAt(b, defaultFormat_) : content_.formatForInsert(b, defaultFormat_);
    content_.replace(b, e, filtered, f);
    // Set before contentChanged(true), which keeps the selection, because the old offsets belong
    // to the text before the replacement.
    anchor_ = caret_ = b + filtered.size();
    contentChanged(true);
    scrollToCaret();
    // Comes last, so that listeners see the new text, caret and scroll position.
    dispatchChange();
    return true;
}

// Removes bytes [b, e) and leaves the caret at b. An empty range returns false and dispatches no
// "change".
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

// Tells the platform where the caret is on the stage, for the input method to work beside. The
// width is raised to at least 1 so that a thin caret still gives a rectangle with an area.
void TextField::updateInputMethod() {
    if (!focused_ || !editable())
        return;
    Rectangle local = caretRect();
    Matrix m = concatenatedMatrix();
    Rectangle global =
        m.transformRect({local.x, local.y, std::max(1.0, local.width), local.height});
    // An unchanged rectangle is skipped only while text input is active; after a stop it has to be
    // started again even at the same place.
    if (global == imeRect_ && Platform::current().textInputActive())
        return;
    imeRect_ = global;
    Platform::current().startTextInput(global);
}

// Start of the laid-out line holding model byte m, so a wrapped line counts as a line of its own.
// Lines are kept in display bytes, hence the conversion there and back.
std::size_t TextField::lineStartByte(std::size_t m) const {
    const TextLayout& l = layout();
    if (l.lineCount() == 0)
        return 0;
    return l.toModel(l.line(l.lineOfDisplayByte(l.toDisplay(m))).begin);
}

std::size_t TextField::lineEndByte(std::size_t m) const {
    const TextLayout& l = layout();
    if (l.lineCount() == 0)
        return 0;
    return l.toModel(l.line(l.lineOfDisplayByte(l.toDisplay(m))).end);
}

std::size_t TextField::verticalMove(int n) const {
    const TextLayout& lay = layout();
    if (lay.lineCount() == 0)
        return caret_;
    int line = lay.lineOfDisplayByte(lay.toDisplay(caret_));
    int target = std::clamp(line + n, 0, lay.lineCount() - 1);
    if (target == line)
        return n < 0 ? lineStartByte(caret_) : lineEndByte(caret_);
    Rectangle r = caretRectText();
    const TextLayout::Line& l = lay.line(target);
    // Aims at the caret's present x and the middle of the target line, away from its neighbours.
    // The x is read anew for each move, so crossing a short line can change the column.
    return lay.modelByteAt(r.x, l.y + l.height / 2);
}

// Forward skips blanks, then a word: in "one  two", 0 goes to 3 and 3 goes to 8. Backward does the
// same in reverse: 8 goes to 5 and 5 to 0. Testing single bytes is enough, since no byte of a
// longer UTF-8 character equals a blank.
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
        // Without shift, an arrow on a selection only collapses it to the arrow's side: from bytes
        // 2 to 5, Left gives 2 and Right gives 5.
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
        // In a one-line field Enter does nothing; userInsert would otherwise turn the line end
        // into a space.
        if (editable() && multiline_)
            userInsert("\n", true);
        break;
    case 65: // A
        if (ctrl) {
            // Sets both ends directly rather than through moveCaret, so selecting all does not
            // scroll to the end of the text.
            anchor_ = 0;
            caret_ = t.size();
            visualChanged();
            if (focused_)
                updateInputMethod();
        }
        break;
    case 67: // C
        // A password's real text must not reach the clipboard, so neither copy nor cut works on
        // it.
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
    // The composition ends before the committed text goes in, or the layout would show both. A
    // successful userInsert refreshes the field; if nothing was inserted, the vanished composition
    // still needs a new layout and drawing.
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
    // A composition is shown within the line at the caret, so it may not break it.
    std::replace(comp.begin(), comp.end(), '\n', ' ');
    if (comp == composition_ && te->cursor == compositionCursor_)
        return;
    willChange();
    composition_ = std::move(comp);
    // The cursor counts characters, not bytes, and is held within the composition: 7 in a text of
    // 3 becomes 3.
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
    // From field space to text space: take off the gutter, add the scroll. At x 12 with scrollH 30
    // the text x is 40.
    moveCaret(modelByteAtTextPoint(local.x - GUTTER + scrollH_, local.y - GUTTER + scrollTop()),
              m->shiftKey);
    dragging_ = true;
    if (st) {
        // Listening on the stage keeps the drag going outside the field. The weak pointer lets
        // endDrag find that stage without keeping it alive.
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
    // Scrolls one line per mouse move beyond the top or bottom edge, before the hit test, which
    // then reads the new scrollTop().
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
    // Moves targeted at the field belong to onMouseMove; skipping them here avoids handling one
    // twice.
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

// Also called with no drag under way: the weak pointer is then empty and nothing is removed.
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
    // Forgets the last rectangle, so that the caret's real one differs and text input is started.
    imeRect_ = {};
    if (editable())
        updateInputMethod();
}

void TextField::onFocusOut(Event& ev) {
    if (ev.target() != this)
        return;
    focused_ = false;
    endDrag();
    // An unfinished composition is dropped, not put into the text.
    if (!composition_.empty()) {
        composition_.clear();
        layoutInvalidated();
    }
    if (editable())
        Platform::current().stopTextInput();
    visualChanged();
}

} // namespace engine
