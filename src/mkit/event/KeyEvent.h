#pragma once
// A press or release of the key a `Key` watches. Its key code is not set: listeners know the key
// from the Key that sent it.
#include "engine/display/InputEvents.h"

namespace mkit {

class KeyEvent : public engine::KeyboardEvent {
public:
    static constexpr const char* KEY_DOWN = "keyDown";
    static constexpr const char* KEY_UP = "keyUp";

    KeyEvent(std::string type, bool ctrlKey = false, bool shiftKey = false)
        : engine::KeyboardEvent(std::move(type), 0, 0, ctrlKey, shiftKey, false) {}
};

} // namespace mkit
