/*
 * Binds the title, message and single button of the notice skin, then sets their starting texts.
 */
#include "mygame/ui/panel/YesUI.h"

namespace mygame {

void YesUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SYMBOL});
    MKIT_TEXT(t, YesUI, text_title, mkit::TextKind::Label, true);
    MKIT_TEXT(t, YesUI, text_content, mkit::TextKind::Multiline | mkit::TextKind::Html, true);
    MKIT_PART(t, YesUI, btn_yes, true);
}

YesUI::YesUI(std::shared_ptr<engine::DisplayObject> skin) : UIComponent(std::move(skin)) {}

void YesUI::onSkinComplete() {
    // Removes text that came with the skin; YesView fills in the real texts afterwards.
    if (text_title)
        text_title->setText("");
    if (text_content)
        text_content->setText("");
    if (btn_yes)
        btn_yes->setText("确定");
}

} // namespace mygame
