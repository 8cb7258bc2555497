#pragma once
// What the login screen's tests do alike: find a panel on the pop-up stack, open and fill the
// registration form, wait for the panel in front to answer and close it.
#include "common/center/PopCenter.h"
#include "mygame/vc/login/view/LoginView.h"
#include "mygame/vc/login/view/RegisterView.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <memory>
#include <string>

namespace logintest {

// The lowest panel of type V on the pop-up stack, or null.
template <class V> std::shared_ptr<V> panel() {
    for (auto& p : common::PopCenter::getInstance()->panels())
        if (auto v = std::dynamic_pointer_cast<V>(p))
            return v;
    return nullptr;
}

// The login panel's register button, then the registration form once its fade-in ended (null
// when none came).
inline std::shared_ptr<mygame::RegisterView> openRegistration(screentest::Game& game) {
    game.clickButton(panel<mygame::LoginView>()->ui->btn_register);
    game.settle();
    return panel<mygame::RegisterView>();
}

// Types a name, password and portrait address into the registration form (not sent).
inline void fillRegistration(screentest::Game& game, mygame::RegisterView& form,
                             const std::string& name, const std::string& password,
                             const std::string& img) {
    game.typeInto(form.ui->text_username, name);
    game.typeInto(form.ui->text_password, password);
    game.typeInto(form.ui->text_img, img);
}

// Runs until the panel in front says something final: not the picture check's or the log-in's
// waiting text.
inline bool answered(screentest::Game& game) {
    return game.runUntil([&] {
        auto t = game.topPanelText();
        return !t.empty() && t != "检测中..." && t != "登录中...";
    });
}

// Closes the message in front.
inline void dismiss(screentest::Game& game) {
    game.settle();
    common::PopCenter::getInstance()->panels().back()->showOut();
    game.settle();
}

} // namespace logintest
