/*
 * Turns amounts or fractions into a stored share of the full width. Both setValue() forms and
 * toValue() end in store() and then updateView(), which sizes the bar, its trail and the icon from
 * fullWidth_, so the skin must be bound first for anything to show.
 */
#include "mkit/ui/controls/MoBar.h"

#include "engine/tween/Tween.h"
#include "mkit/utils/debug/CT.h"

#include <algorithm>
#include <cmath>

namespace mkit {

void MoBar::describeParts(PartTable& t) {
    UIComponent::describeParts(t);
    MKIT_PART(t, MoBar, img_bar, true);
    MKIT_PART(t, MoBar, img_bufbar);
    MKIT_PART(t, MoBar, img_icon);
    MKIT_TEXT(t, MoBar, text_info, mkit::TextKind::Label);
}

MoBar::MoBar(std::shared_ptr<engine::DisplayObject> skin) : UIComponent(std::move(skin)) {}

void MoBar::onSkinComplete() {
    if (!img_bar)
        return;
    // Taken here because updateView() later shrinks the bar itself, so its width no longer tells
    // the full extent.
    fullWidth_ = img_bar->width();
    if (img_bufbar) {
        img_bufbar->setPosition(img_bar->x(), img_bar->y());
        img_bufbar->setWidth(fullWidth_);
    }
    if (img_icon)
        img_icon->setPosition(img_bar->x() + fullWidth_, img_bar->y());
}

void MoBar::setValue(double curval, double maxval, double minval, bool buff) {
    if (curval < minval)
        curval = minval;
    if (text_info)
        text_info->setText(CT::formatNumber(curval) + "/" + CT::formatNumber(maxval));
    // 30 of 120 gives 0.25; 5 / 0 is infinite and is clamped to a full bar.
    double fraction = curval / (maxval - minval);
    if (buff)
        toValue(fraction);
    else
        setValue(fraction);
}

void MoBar::store(double v) {
    // NaN is tested first because clamp would pass it through.
    value_ = std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}

void MoBar::toValue(double v) {
    store(v);
    updateView(true);
}

void MoBar::setValue(double v) {
    store(v);
    updateView(false);
}

void MoBar::updateView(bool animate) {
    if (!img_bar)
        return;
    double w = fullWidth_ * value_;
    img_bar->setWidth(w);
    if (img_bufbar) {
        // With a full width of 200, a fall from 0.75 to 0.25 puts the bar at 50 and slides the
        // trail from 150. A jump kills the running slide, which would otherwise go on changing the
        // width.
        if (!animate || img_bufbar->width() < w) {
            engine::Tween::kill(img_bufbar.get(), "width");
            img_bufbar->setWidth(w);
        } else {
            engine::Tween::to(img_bufbar, {{"width", w}}, BUFFER_MS);
        }
    }
    if (img_icon)
        img_icon->setX(img_bar->x() + w);
}

void MoBar::reset() {
    setValue(1.0);
    if (text_info)
        text_info->setText("");
}

} // namespace mkit
