#pragma once
// The page's hidden <textarea>, which takes the text typed into the stage's input fields. While a
// field has the focus the text area has the page's focus and stands at the field's caret, so that
// the input method's candidate window opens there: its composition events become the stage's
// "textEditing" (the underlined composition in place) and the committed text its "textInput",
// and plain typing arrives through the text area's input events. The keys that edit (Backspace,
// the arrows, Enter, Tab, the Ctrl shortcuts) still reach the stage from the page's key events.
#include "engine/core/Geometry.h"

#include <string>

namespace engine::web {

// Adds the text area to the page (once) with its listeners; they call varnok_web_composing,
// varnok_web_typed and varnok_web_committed (WebPlatform.cpp).
void installTextArea();
// Places the text area at `caret` (stage pixels, those of the canvas of `canvasSelector`) and gives
// it the page's focus.
void showTextArea(const std::string& canvasSelector, const Rectangle& caret);
// Takes the focus from the text area back to the canvas; what the text area held is dropped.
void hideTextArea(const std::string& canvasSelector);
// Whether the text area has the page's focus.
bool textAreaFocused();

} // namespace engine::web
