#pragma once
// The login screen's outcome, on the game module's bus: the player is in and the login screen
// has started to fade out ("loginLeaving"), so the ground can be built and fetched unseen behind
// it; the fade has ended ("loginSuccess"), so the ground shows and the control panels come.
#include "mkit/event/MoEvent.h"

namespace mygame {

class LoginEvent : public mkit::MoEvent {
public:
    static constexpr const char* LOGIN_LEAVING = "loginLeaving";
    static constexpr const char* LOGIN_SUCCESS = "loginSuccess";
    using MoEvent::MoEvent;
};

} // namespace mygame
