/*
 * Ties the login skin's parts to the members of LoginUI by name, then sets the captions and the
 * password masking when the skin is complete.
 */
#include "mygame/vc/login/view/LoginUI.h"

#include "common/view/FF.h"

namespace mygame {

void LoginUI::describeParts(mkit::PartTable& t) {
    UIComponent::describeParts(t);
    t.symbols({SKIN});
    MKIT_TEXT(t, LoginUI, text_username, mkit::TextKind::Input, true);
    MKIT_TEXT(t, LoginUI, text_password, mkit::TextKind::Password, true);
    MKIT_PART(t, LoginUI, btn_login, true);
    MKIT_PART(t, LoginUI, btn_register, true);
    MKIT_PART(t, LoginUI, img_logo);
    MKIT_TEXT(t, LoginUI, text_message, mkit::TextKind::Label);
}

LoginUI::LoginUI() : UIComponent(common::FF::getMC(SKIN)) {}

void LoginUI::onSkinComplete() {
    // A skin may lack a part, which leaves its pointer null, so each one is tested before use.
    if (btn_login)
        btn_login->setText("登陆");
    if (btn_register)
        btn_register->setText("注册");
    // Whatever the skin says, a password is never shown.
    if (text_password)
        text_password->setDisplayAsPassword(true);
}

} // namespace mygame
