#pragma once
// The login screen's outcome, on the game module's bus: the player is in ("loginSuccess"), so the
// ground and the control panels come.
#include "mkit/event/MoEvent.h"

namespace mygame {

class LoginEvent : public mkit::MoEvent {
public:
    static constexpr const char* LOGIN_SUCCESS = "loginSuccess";
    using MoEvent::MoEvent;
};

} // namespace mygame
