#pragma once
// The login panel: its UI centred on the panel's origin. The mediator puts the drifting blocks
// beneath the UI.
#include "common/view/panel/AlphaPopPanel.h"
#include "mygame/vc/login/view/LoginUI.h"

namespace mygame {

class LoginView : public common::AlphaPopPanel {
public:
    void initialize();
    // Gives the keyboard to the field the player types into next: the password when a name is
    // filled in, the name otherwise. Nothing when the panel is not on the stage.
    void takeKeyboard();
    std::shared_ptr<LoginUI> ui;
};

} // namespace mygame
