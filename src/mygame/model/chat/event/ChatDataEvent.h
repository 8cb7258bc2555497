#pragma once
// Events of the chat model.
#include "mkit/event/MoEvent.h"

namespace mygame {

class ChatDataEvent : public mkit::MoEvent {
public:
    static constexpr const char* CONNECT_SUCCESS = "connectSuccess";
    using MoEvent::MoEvent;
};

} // namespace mygame
