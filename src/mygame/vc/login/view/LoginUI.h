#pragma once
// The login panel's look ("skin.login.Login"): the two fields and the two buttons.
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"
#include "mygame/ui/FloatButton.h"

namespace mygame {

class LoginUI : public mkit::UIComponent {
    MKIT_COMPONENT(LoginUI)
public:
    static constexpr const char* SKIN = "skin.login.Login";
    LoginUI();

    std::shared_ptr<engine::TextField> text_username;
    std::shared_ptr<engine::TextField> text_password;
    std::shared_ptr<FloatButton> btn_login;
    std::shared_ptr<FloatButton> btn_register;
    std::shared_ptr<engine::DisplayObject> img_logo;
    std::shared_ptr<engine::TextField> text_message;

protected:
    void onSkinComplete() override;
};

} // namespace mygame
