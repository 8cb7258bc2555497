#pragma once
// A horizontal gauge: img_bar (required) is as wide as the value's share of the width it had in
// the skin; text_info shows "current/maximum"; img_icon rides on the bar's right end; and
// img_bufbar, the trailing bar, slides down to a falling value over half a second, so the lost
// extent stays visible for a moment (a rising value shows no trail).
//
// The value is a fraction in [0, 1]; one that is no number (a maximum equal to the minimum and
// a current amount of 0 give 0 / 0) reads as 0, an empty bar.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"

namespace mkit {

class MoBar : public UIComponent {
    MKIT_COMPONENT(MoBar)
public:
    // The trailing bar's slide.
    static constexpr double BUFFER_MS = 500;

    explicit MoBar(std::shared_ptr<engine::DisplayObject> skin = nullptr);

    std::shared_ptr<engine::DisplayObject> img_bar, img_bufbar, img_icon;
    std::shared_ptr<engine::TextField> text_info;

    // Caption "curval/maxval" and the fraction curval / (maxval - minval), curval raised to
    // minval first; with buff the trailing bar slides.
    void setValue(double curval, double maxval, double minval = 0, bool buff = true);
    // The fraction with the trailing bar sliding.
    void toValue(double v);
    double value() const { return value_; }
    // The fraction at once, trailing bar included.
    void setValue(double v);
    double fullWidth() const { return fullWidth_; }
    // Value 1 at once and an empty caption.
    void reset() override;

protected:
    void onSkinComplete() override;

private:
    void store(double v);
    void updateView(bool animate);

    double fullWidth_ = 0;
    double value_ = 1;
};

} // namespace mkit
