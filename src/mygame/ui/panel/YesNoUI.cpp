/*
 * Extends YesUI with a Cancel button; each override runs the base version first, so the inherited
 * parts are handled too.
 */
#include "mygame/ui/panel/YesNoUI.h"

namespace mygame {

void YesNoUI::describeParts(mkit::PartTable& t) {
    YesUI::describeParts(t);
    t.symbols({SYMBOL});
    MKIT_PART(t, YesNoUI, btn_no, true);
}

YesNoUI::YesNoUI(std::shared_ptr<engine::DisplayObject> skin) : YesUI(std::move(skin)) {}

void YesNoUI::onSkinComplete() {
    YesUI::onSkinComplete();
    if (btn_no)
        btn_no->setText("取消");
}

} // namespace mygame
