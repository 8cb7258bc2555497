#pragma once
// An integer field with minus and plus buttons, kept between minNum and maxNum (the minimum wins
// when they cross). The value changes by step through the buttons, by typing digits into
// text_num, by setValue, by reset and by a new minimum or maximum; each change that alters it
// dispatches the plain "change" event (engine::Event::CHANGE). setValueSilently, the quiet write,
// dispatches nothing. A disabled stepper keeps its value whatever is tried.
//
// Until its first change or enabled write a new stepper shows its skin's text, both buttons
// enabled; its range is 0 to 0.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"
#include "mkit/ui/controls/MoButton.h"

namespace mkit {

class MoNumStepper : public UIComponent {
    MKIT_COMPONENT(MoNumStepper)
public:
    explicit MoNumStepper(std::shared_ptr<engine::DisplayObject> skin = nullptr,
                          bool autoSize = true, double w = 50, double h = 50);

    std::shared_ptr<MoButton> btn_add, btn_sub;
    std::shared_ptr<engine::TextField> text_num;

    // The range and the step: minNum is written first (lowered to maxNum when above it), then
    // maxNum, then step, so the value may be re-clamped, with events, twice.
    void set(int minNum, int maxNum, int step = 1);
    int value() const { return value_; }
    // Clamped, stored and shown; a change event when it changed.
    void setValue(int v);
    // Clamped, stored and shown, without an event.
    void setValueSilently(int v);
    int minNum() const { return minNum_; }
    void setMinNum(int v);
    int maxNum() const { return maxNum_; }
    void setMaxNum(int v);
    int step() const { return step_; }
    void setStep(int v) { step_ = v; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool v);
    // Back to the minimum, with a change event when that changes it.
    void reset() override;

protected:
    void onSkinComplete() override;

private:
    int clamp(long long v) const;
    void change(long long v);
    void updateView();
    void onAdd(engine::Event&);
    void onSub(engine::Event&);
    void onTextChange(engine::Event&);

    int value_ = 0, minNum_ = 0, maxNum_ = 0, step_ = 1;
    bool enabled_ = true;
};

} // namespace mkit
