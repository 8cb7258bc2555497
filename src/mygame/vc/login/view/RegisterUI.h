/*
 * Holds the parts of the registration form, which RegisterMediator reads on submit and
 * RegisterView places on the panel.
 */
#pragma once
// The registration panel's look ("skin.login.Register").
#include "engine/text/TextField.h"
#include "mkit/ui/UIComponent.h"
#include "mygame/ui/FloatButton.h"

namespace mygame {

class RegisterUI : public mkit::UIComponent {
    // The macro also supplies the declaration of describeParts, which RegisterUI.cpp defines.
    MKIT_COMPONENT(RegisterUI)
public:
    static constexpr const char* SKIN = "skin.login.Register";
    RegisterUI();

    // A part may be null when the skin lacks it.
    std::shared_ptr<engine::TextField> text_username;
    std::shared_ptr<engine::TextField> text_password;
    std::shared_ptr<engine::TextField> text_img;
    std::shared_ptr<engine::TextField> text_info;
    std::shared_ptr<engine::TextField> text_message;
    std::shared_ptr<FloatButton> btn_cancel;
    std::shared_ptr<FloatButton> btn_register;

protected:
    void onSkinComplete() override;
};

} // namespace mygame
