/*
 * Keeps an integer within a range and mirrors it in a text field and two buttons. Buttons, typed
 * text, setValue, reset and new limits all end in change, which clamps, stores, reports and
 * redraws. Only setValueSilently bypasses it, with the same clamping. updateView then brings the
 * parts in line with the value and the enabled state.
 */
#include "mkit/ui/controls/MoNumStepper.h"

#include <algorithm>
#include <climits>
#include <string>

namespace mkit {

void MoNumStepper::describeParts(PartTable& t) {
    UIComponent::describeParts(t);
    MKIT_PART(t, MoNumStepper, btn_add, true);
    MKIT_PART(t, MoNumStepper, btn_sub, true);
    MKIT_TEXT(t, MoNumStepper, text_num, mkit::TextKind::Input, true);
}

MoNumStepper::MoNumStepper(std::shared_ptr<engine::DisplayObject> skin, bool autoSize, double w,
                           double h)
    : UIComponent(std::move(skin), autoSize, w, h) {}

void MoNumStepper::onSkinComplete() {
    // A skin may lack some of the parts, so each is tested before use here and in updateView.
    if (btn_add)
        btn_add->onClick(engine::bind(this, &MoNumStepper::onAdd));
    if (btn_sub)
        btn_sub->onClick(engine::bind(this, &MoNumStepper::onSub));
    if (text_num) {
        text_num->addEventListener(engine::Event::CHANGE,
                                   engine::bind(this, &MoNumStepper::onTextChange));
        text_num->setRestrict("0-9");
        text_num->setMultiline(false);
    }
}

// The minimum is applied last and so wins: with minNum_ 5 and maxNum_ 3, a 4 becomes 3 and then 5.
int MoNumStepper::clamp(long long v) const {
    v = std::min<long long>(v, maxNum_);
    v = std::max<long long>(v, minNum_);
    return static_cast<int>(v);
}

void MoNumStepper::change(long long v) {
    if (enabled_) {
        int c = clamp(v);
        if (c != value_) {
            // Stored before the event, so listeners read the new value; the parts are redrawn
            // after they return.
            value_ = c;
            engine::Event e(engine::Event::CHANGE);
            dispatchEvent(e);
        }
    }
    // Needed even when the value stays the same: at a maximum of 20, typing 99 clamps to the
    // stored 20, and the field must be rewritten.
    updateView();
}

void MoNumStepper::setValue(int v) {
    change(v);
}

void MoNumStepper::setValueSilently(int v) {
    if (enabled_)
        value_ = clamp(v);
    updateView();
}

void MoNumStepper::setMinNum(int v) {
    minNum_ = v;
    change(value_);
}

void MoNumStepper::setMaxNum(int v) {
    maxNum_ = v;
    change(value_);
}

void MoNumStepper::set(int minNum, int maxNum, int step) {
    if (minNum > maxNum)
        minNum = maxNum;
    // From the initial 0 to 0 range, set(1, 10) lifts the value to 1 here, and the new maximum
    // then leaves it alone.
    setMinNum(minNum);
    setMaxNum(maxNum);
    setStep(step);
}

void MoNumStepper::setEnabled(bool v) {
    enabled_ = v;
    updateView();
}

void MoNumStepper::reset() {
    change(minNum_);
}

void MoNumStepper::onAdd(engine::Event&) {
    // Widened before adding, so a step past the largest int is clamped instead of overflowing.
    change(static_cast<long long>(value_) + step_);
}

void MoNumStepper::onSub(engine::Event&) {
    change(static_cast<long long>(value_) - step_);
}

void MoNumStepper::onTextChange(engine::Event&) {
    if (!text_num)
        return;
    // Digits only (the field's restriction); the empty text reads 0, a huge one the largest int.
    long long v = 0;
    for (char c : text_num->text()) {
        if (c < '0' || c > '9')
            continue;
        // Capped after every digit, so text of any length cannot overflow v.
        v = std::min<long long>(v * 10 + (c - '0'), INT_MAX);
    }
    change(v);
}

void MoNumStepper::updateView() {
    if (text_num) {
        if (!enabled_) {
            text_num->setType(engine::TextFieldType::Dynamic);
        } else {
            text_num->setType(engine::TextFieldType::Input);
            text_num->setText(std::to_string(value_));
        }
    }
    if (btn_sub)
        btn_sub->setEnabled(enabled_ && value_ != minNum_);
    if (btn_add)
        btn_add->setEnabled(enabled_ && value_ != maxNum_);
}

} // namespace mkit
