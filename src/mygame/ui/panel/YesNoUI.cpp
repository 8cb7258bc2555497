/*
 * Binds the skin's named parts to the members and gives them their starting texts.
 */
#include "mygame/ui/panel/YesNoUI.h"

namespace mygame {

void YesNoUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SYMBOL});
    // The title is a plain label, while the message may span lines and hold HTML.
    MKIT_TEXT(t, YesNoUI, text_title, mkit::TextKind::Label, true);
    MKIT_TEXT(t, YesNoUI, text_content, mkit::TextKind::Multiline | mkit::TextKind::Html, true);
    MKIT_PART(t, YesNoUI, btn_yes, true);
    MKIT_PART(t, YesNoUI, btn_no, true);
}

YesNoUI::YesNoUI(std::shared_ptr<engine::DisplayObject> skin) : UIComponent(std::move(skin)) {}

void YesNoUI::onSkinComplete() {
    // A part may be null, so each is tested. Clearing happens here, before YesNoView writes its
    // own texts.
    if (text_title)
        text_title->setText("");
    if (text_content)
        text_content->setText("");
    if (btn_yes)
        btn_yes->setText("确定");
    if (btn_no)
        btn_no->setText("取消");
}

} // namespace mygame
