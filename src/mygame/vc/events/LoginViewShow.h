#pragma once
// How the game module's mediator shows the login panel once every screen is mapped; set by the
// login screen's start command.
#include <functional>

namespace mygame {

struct LoginViewShow {
    std::function<void()> show;
};

} // namespace mygame
