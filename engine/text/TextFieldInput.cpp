// TextField's input: the events it is sent, handed to its TextEditor (keys, text, the
// composition) or handled here (mouse selection, the wheel, focus and the input method's
// rectangle); and what the field does when the editor tells it the text, selection or composition
// changed.
#include "engine/text/TextField.h"

#include "engine/display/InputEvents.h"
#include "engine/display/Stage.h"
#include "engine/platform/Platform.h"
#include "engine/util/Utf8.h"

#include <algorithm>
#include <cmath>

namespace engine {

// ---------------------------------------------------------------- selection

std::size_t TextField::caretIndex() const {
    // The editor counts bytes and callers count characters: in "aéb" the caret before "b" is at
    // byte 3 but at index 2.
    return utf8::charIndex(content_.text(), editor_.caret());
}
std::size_t TextField::selectionBeginIndex() const {
    return utf8::charIndex(content_.text(), selBegin());
}
std::size_t TextField::selectionEndIndex() const {
    return utf8::charIndex(content_.text(), selEnd());
}

void TextField::setSelection(std::size_t begin, std::size_t end) {
    const std::string& t = content_.text();
    // The two ends are passed on unsorted, so a begin behind end reaches the editor as given.
    editor_.select(utf8::byteOffset(t, begin), utf8::byteOffset(t, end));
}

// ---------------------------------------------------------------- what the editor tells

void TextField::editedByUser() {
    // The layout must be renewed before the scroll can follow the caret, and "change" goes last so
    // that its listeners see the finished state.
    contentChanged(true);
    scrollToCaret();
    dispatchChange();
}

void TextField::selectionMoved(bool scroll) {
    // The selection is not part of the layout, so a repaint is enough.
    visualChanged();
    if (scroll)
        scrollToCaret();
    if (focused_)
        updateInputMethod();
}

void TextField::compositionChanged(bool scroll) {
    willChange();
    // The composition is laid out with the text although content_ does not hold it, so the layout
    // must be rebuilt. No "change" is dispatched.
    layoutInvalidated();
    touchRevision();
    if (scroll)
        scrollToCaret();
    if (focused_)
        updateInputMethod();
}

int TextField::editPageLines() const {
    // Counts both end lines: 3 to 7 visible gives 5. The minimum of 1 keeps a page step from
    // standing still.
    return std::max(1, bottomScrollV() - scrollV_ + 1);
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
    // The input method works outside the field's own space, so the caret goes through the full
    // matrix; a width of at least 1 keeps the rectangle from being empty across.
    Rectangle global =
        m.transformRect({local.x, local.y, std::max(1.0, local.width), local.height});
    // Avoids restarting text input when nothing moved. The activity check still lets it start
    // again after it was stopped elsewhere.
    if (global == imeRect_ && Platform::current().textInputActive())
        return;
    imeRect_ = global;
    Platform::current().startTextInput(global);
}

// ---------------------------------------------------------------- event handlers

void TextField::onKeyDown(Event& ev) {
    auto* k = ev.as<KeyboardEvent>();
    // canSelect(), not editable(): a selectable dynamic field also passes its keys to the editor,
    // which asks editAllowed() about editing.
    if (!k || ev.target() != this || !canSelect())
        return;
    editor_.keyDown(k->keyCode, k->shiftKey, k->ctrlKey);
}

void TextField::onTextInput(Event& ev) {
    auto* te = ev.as<TextEvent>();
    if (!te || ev.target() != this || ev.isDefaultPrevented() || !editable())
        return;
    editor_.textInput(te->text);
}

void TextField::onTextEditing(Event& ev) {
    auto* te = ev.as<TextEvent>();
    if (!te || ev.target() != this || !editable())
        return;
    editor_.textEditing(te->text, te->cursor);
}

void TextField::onMouseDown(Event& ev) {
    auto* m = ev.as<MouseEvent>();
    if (!m || !canSelect())
        return;
    // The stage has given the focus already (it asks "mouseFocusChange" first).
    Stage* st = stage();
    // localX and localY belong to the target's space, so for another target the stage point is
    // converted instead.
    Point local =
        ev.target() == this ? Point{m->localX, m->localY} : globalToLocal({m->stageX, m->stageY});
    editor_.moveCaret(
        modelByteAtTextPoint(local.x - GUTTER + scrollH_, local.y - GUTTER + scrollTop()),
        m->shiftKey);
    dragging_ = true;
    if (st) {
        auto sp = std::static_pointer_cast<EventDispatcher>(st->shared_from_this());
        // The stage listeners let the drag continue once the pointer has left the field; endDrag()
        // removes them.
        sp->addEventListener(MouseEvent::MOUSE_MOVE,
                             engine::bind(me(), &TextField::onStageMouseMove));
        sp->addEventListener(MouseEvent::MOUSE_UP, engine::bind(me(), &TextField::onStageMouseUp));
        dragStage_ = sp;
    }
}

void TextField::dragTo(double lx, double ly) {
    if (!dragging_)
        return;
    // Scrolls by one line per move event while the pointer is above or below the field. This comes
    // before the caret moves, because scrollTop() must already give the new position.
    if (ly < 0 && scrollV_ > 1)
        setScrollV(scrollV_ - 1);
    else if (ly > height_ && scrollV_ < maxScrollV())
        setScrollV(scrollV_ + 1);
    editor_.moveCaret(modelByteAtTextPoint(lx - GUTTER + scrollH_, ly - GUTTER + scrollTop()),
                      true);
}

void TextField::onMouseMove(Event& ev) {
    auto* m = ev.as<MouseEvent>();
    // Moves over the field are handled here and all others by onStageMouseMove(), so a move that
    // reaches both listeners is not applied twice.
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

// May be called without a drag, as on loss of focus: the weak pointer is then empty. It also
// covers a stage that has since been destroyed.
void TextField::endDrag() {
    dragging_ = false;
    if (auto s = dragStage_.lock()) {
        // Removal passes a newly bound listener, so it relies on engine::bind giving one that
        // matches the one added in onMouseDown().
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
    // Forgetting the old rectangle makes updateInputMethod() report the caret again, even at the
    // same place.
    imeRect_ = {};
    if (editable())
        updateInputMethod();
}

void TextField::onFocusOut(Event& ev) {
    if (ev.target() != this)
        return;
    // Cleared first, so that updateInputMethod() does nothing from here on and cannot restart the
    // text input being stopped below.
    focused_ = false;
    endDrag();
    // An unfinished composition was part of the laid-out text, so dropping it makes the layout
    // stale.
    if (editor_.dropComposition())
        layoutInvalidated();
    if (editable())
        Platform::current().stopTextInput();
    visualChanged();
}

} // namespace engine
