/*
 * Ties the registration skin's parts to the members of RegisterUI by name, then sets the captions,
 * the size hint and the password masking when the skin is complete.
 */
#include "mygame/vc/login/view/RegisterUI.h"

#include "common/view/FF.h"
#include "mygame/Setting.h"

namespace mygame {

void RegisterUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SKIN});
    MKIT_TEXT(t, RegisterUI, text_username, mkit::TextKind::Input, true);
    MKIT_TEXT(t, RegisterUI, text_password, mkit::TextKind::Password, true);
    MKIT_TEXT(t, RegisterUI, text_img, mkit::TextKind::Input, true);
    MKIT_TEXT(t, RegisterUI, text_info, mkit::TextKind::Input | mkit::TextKind::Multiline, true);
    MKIT_TEXT(t, RegisterUI, text_message, mkit::TextKind::Label);
    MKIT_PART(t, RegisterUI, btn_cancel, true);
    MKIT_PART(t, RegisterUI, btn_register, true);
}

RegisterUI::RegisterUI() : UIComponent(common::FF::getMC(SKIN)) {}

void RegisterUI::onSkinComplete() {
    // The hint is built from the same settings that RegisterMediator tests the picture against, so
    // a changed limit shows up in both.
    if (text_message)
        text_message->setText("角色图片尺寸不得大于" + std::to_string(Setting::imgMaxWidth) + "*" +
                              std::to_string(Setting::imgMaxHeight));
    if (btn_cancel)
        btn_cancel->setText("取消");
    if (btn_register)
        btn_register->setText("提交");
    if (text_password)
        text_password->setDisplayAsPassword(true);
}

} // namespace mygame
