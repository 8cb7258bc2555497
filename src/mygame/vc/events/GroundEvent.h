#pragma once
// Screen events of the ground, on the game module's bus.
#include "mkit/event/MoEvent.h"

namespace mygame {

class GroundEvent : public mkit::MoEvent {
public:
    // The next click on the ground walks there (the control panel's move button).
    static constexpr const char* START_POSITION_MOVE = "startPositionMode";
    using MoEvent::MoEvent;
};

} // namespace mygame
