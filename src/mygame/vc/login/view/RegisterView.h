#pragma once
// The registration panel: its UI centred on the panel's origin.
#include "common/view/panel/AlphaPopPanel.h"
#include "mygame/vc/login/view/RegisterUI.h"

namespace mygame {

class RegisterView : public common::AlphaPopPanel {
public:
    void initialize();
    std::shared_ptr<RegisterUI> ui;
};

} // namespace mygame
