/*
 * A number that shows itself while seconds remain; it starts hidden and lets the mouse through to
 * what lies beneath.
 */
#include "mygame/vc/controlpanel/view/CdTimeView.h"

namespace mygame {

void CdTimeView::initialize() {
    setName("CdTimeView");
    ui = engine::make<CdTimeUI>();
    addChild(ui);
    setVisible(false);
    setMouseEnabled(false);
    setMouseChildren(false);
}

// 5 shows "5"; 0 or a negative value hides the clock and leaves the old text, which the next
// positive value replaces before it can be seen.
void CdTimeView::importLeftTime(int seconds) {
    if (seconds > 0) {
        setVisible(true);
        if (ui->text_cd)
            ui->text_cd->setText(std::to_string(seconds));
    } else {
        setVisible(false);
    }
}

} // namespace mygame
