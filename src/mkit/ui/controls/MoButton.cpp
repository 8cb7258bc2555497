/*
 * Keeps one status string and redraws from it. The mouse handlers and setters change the state and
 * call updateView(), which lets disabled override selected and selected override the mouse status,
 * then moves the caption and calls gotoStatus() for the background frame.
 */
#include "mkit/ui/controls/MoButton.h"

#include "engine/display/InputEvents.h"

#include <cmath>

namespace mkit {

const std::map<std::string, int>& MoButton::frameMap() {
    static const std::map<std::string, int> map = {
        {NORMAL, 1}, {HOVER, 2}, {DOWN, 3}, {SELECTED, 4}, {DISABLED, 5}};
    return map;
}

void MoButton::describeParts(PartTable& t) {
    UIComponent::describeParts(t);
    MKIT_PART(t, MoButton, mc_bg, true);
    MKIT_TEXT(t, MoButton, text_text, mkit::TextKind::Label);
    MKIT_PART(t, MoButton, img_selected);
}

MoButton::MoButton(std::shared_ptr<engine::DisplayObject> skin, bool autoSize, double w, double h)
    : UIComponent(std::move(skin), autoSize, w, h) {
    // Presses on the caption or the background are the button's own.
    setMouseChildren(false);
}

void MoButton::onSkinComplete() {
    using engine::MouseEvent;
    addEventListener(MouseEvent::MOUSE_DOWN, engine::bind(this, &MoButton::onMouseDown));
    addEventListener(MouseEvent::MOUSE_UP, engine::bind(this, &MoButton::onMouseUp));
    addEventListener(MouseEvent::MOUSE_OVER, engine::bind(this, &MoButton::onMouseOver));
    addEventListener(MouseEvent::MOUSE_OUT, engine::bind(this, &MoButton::onMouseOut));
    // A new skin starts from the plain state, whatever the button showed before.
    enabled_ = true;
    selected_ = false;
    status_ = NORMAL;
    // Must precede updateView(), which places the caption from these origins. Fractions are cut
    // off: 12.7 becomes 12.
    if (text_text) {
        originTextX = static_cast<int>(std::trunc(text_text->x()));
        originTextY = static_cast<int>(std::trunc(text_text->y()));
    }
    updateView();
}

void MoButton::onMouseDown(engine::Event&) {
    status_ = DOWN;
    updateView();
}

void MoButton::onMouseUp(engine::Event&) {
    status_ = HOVER;
    updateView();
}

void MoButton::onMouseOver(engine::Event&) {
    status_ = HOVER;
    updateView();
}

void MoButton::onMouseOut(engine::Event&) {
    status_ = NORMAL;
    updateView();
}

void MoButton::setEnabled(bool v) {
    if (v == enabled_)
        return;
    // updateView() sets "disabled" but does not clear it, so the status has to be put back here.
    if (v)
        status_ = NORMAL;
    enabled_ = v;
    updateView();
}

void MoButton::setSelected(bool v) {
    if (v == selected_)
        return;
    // Clears "selected" in the same way; on a disabled button updateView() turns it back to
    // "disabled".
    if (!v)
        status_ = NORMAL;
    selected_ = v;
    updateView();
}

void MoButton::setText(const std::string& text) {
    if (text_text)
        text_text->setText(text);
}

void MoButton::onClick(engine::EventDispatcher::Listener listener) {
    addEventListener(engine::MouseEvent::CLICK, std::move(listener));
}

void MoButton::removeClick(const engine::EventDispatcher::Listener& listener) {
    removeEventListener(engine::MouseEvent::CLICK, listener);
}

void MoButton::updateView() {
    if (!enabled_) {
        setMouseEnabled(false);
        status_ = DISABLED;
    } else {
        setMouseEnabled(true);
        // With an img_selected part the background goes on following the mouse, and the mark alone
        // shows the selection.
        if (selected_ && !img_selected)
            status_ = SELECTED;
    }
    if (img_selected)
        img_selected->setVisible(selected_);
    if (text_text) {
        // Counted from the stored origin, so repeated presses do not add up: origin 10 and
        // textFloat 2 give 12 while down. A status of "selected" gets no shift.
        int shift = status_ == DOWN ? textFloat : 0;
        text_text->setPosition(originTextX + shift, originTextY + shift);
    }
    gotoStatus();
}

void MoButton::gotoStatus() {
    if (!mc_bg)
        return;
    auto it = frameMap().find(status_);
    mc_bg->gotoAndStop(it == frameMap().end() ? 1 : it->second);
}

void MoButton::reset() {
    setText("");
    setVisible(true);
    // This and the next call return early when nothing changes, so a hovered button that is
    // enabled and unselected keeps its hover frame.
    setEnabled(true);
    setSelected(false);
}

} // namespace mkit
