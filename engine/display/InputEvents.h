#pragma once
// Mouse, keyboard, text and focus events of the display tree.
#include "engine/event/Event.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class InteractiveObject;

class MouseEvent : public Event {
public:
    static constexpr const char* CLICK = "click";
    static constexpr const char* DOUBLE_CLICK = "doubleClick";
    static constexpr const char* MOUSE_DOWN = "mouseDown";
    static constexpr const char* MOUSE_UP = "mouseUp";
    static constexpr const char* MOUSE_MOVE = "mouseMove";
    static constexpr const char* MOUSE_OVER = "mouseOver";
    static constexpr const char* MOUSE_OUT = "mouseOut";
    static constexpr const char* ROLL_OVER = "rollOver";
    static constexpr const char* ROLL_OUT = "rollOut";
    static constexpr const char* MOUSE_WHEEL = "mouseWheel";
    static constexpr const char* RIGHT_CLICK = "rightClick";
    static constexpr const char* RIGHT_MOUSE_DOWN = "rightMouseDown";
    static constexpr const char* RIGHT_MOUSE_UP = "rightMouseUp";
    static constexpr const char* MOUSE_LEAVE = "mouseLeave"; // on the stage only

    explicit MouseEvent(std::string type, bool bubbles = true, double localX = 0, double localY = 0,
                        double stageX = 0, double stageY = 0, bool buttonDown = false,
                        int delta = 0)
        : Event(std::move(type), bubbles), localX(localX), localY(localY), stageX(stageX),
          stageY(stageY), buttonDown(buttonDown), delta(delta) {}

    double localX, localY; // in the target's space
    double stageX, stageY;
    bool buttonDown;
    int delta; // wheel lines, positive away from the user
    bool ctrlKey = false, shiftKey = false, altKey = false;
    // For over/out/rollOver/rollOut: the object the pointer came from or goes to.
    std::weak_ptr<InteractiveObject> relatedObject;
};

class KeyboardEvent : public Event {
public:
    static constexpr const char* KEY_DOWN = "keyDown";
    static constexpr const char* KEY_UP = "keyUp";

    KeyboardEvent(std::string type, std::uint32_t keyCode = 0, std::uint32_t charCode = 0,
                  bool ctrlKey = false, bool shiftKey = false, bool altKey = false)
        : Event(std::move(type), true, true), keyCode(keyCode), charCode(charCode),
          ctrlKey(ctrlKey), shiftKey(shiftKey), altKey(altKey) {}

    std::uint32_t keyCode;  // classic codes: Enter 13, Esc 27, A-Z 65-90, 0-9 48-57
    std::uint32_t charCode; // the character the key types, 0 if none
    bool ctrlKey, shiftKey, altKey;
};

// Text typed or committed by an input method ("textInput"), or the composition in progress
// ("textEditing", not committed yet).
class TextEvent : public Event {
public:
    static constexpr const char* TEXT_INPUT = "textInput";
    static constexpr const char* TEXT_EDITING = "textEditing";
    static constexpr const char* LINK = "link";

    TextEvent(std::string type, std::string text, int cursor = 0, int selectionLength = 0)
        : Event(std::move(type), true, true), text(std::move(text)), cursor(cursor),
          selectionLength(selectionLength) {}
    std::string text; // UTF-8
    int cursor;       // composition caret (characters), textEditing only
    int selectionLength;
};

class FocusEvent : public Event {
public:
    static constexpr const char* FOCUS_IN = "focusIn";
    static constexpr const char* FOCUS_OUT = "focusOut";
    static constexpr const char* KEY_FOCUS_CHANGE = "keyFocusChange";
    static constexpr const char* MOUSE_FOCUS_CHANGE = "mouseFocusChange";

    FocusEvent(std::string type, bool bubbles = true, bool cancelable = false)
        : Event(std::move(type), bubbles, cancelable) {}
    std::weak_ptr<InteractiveObject> relatedObject;
    bool shiftKey = false;
};

} // namespace engine
