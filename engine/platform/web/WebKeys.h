#pragma once
// The browser's key events in the display tree's terms: the classic key codes (Enter 13, Esc 27,
// A-Z 65-90, 0-9 48-57, F1 112, numpad 0 96, ";" 186 ...), the character code of the event and
// the text a key types. Pure functions of what a KeyboardEvent carries (its legacy keyCode and its
// `key`), so that they are checked on the desktop too.
#include <cstdint>
#include <string>

namespace engine::web {

// The classic key code of the event; 0 for a key that has none.
std::uint32_t keyCodeFor(std::uint32_t browserKeyCode);

// The character code: the typed ASCII character, 13 for Enter, 8 for Backspace, 9 for Tab, 27 for
// Escape, 127 for Delete; 0 for anything else.
std::uint32_t charCodeFor(const std::string& key, std::uint32_t browserKeyCode);

// The text the key types (one character, any script), or "" for a key that types none: a named
// key ("Enter", "ArrowLeft", "Dead"...) or a shortcut with Ctrl, Alt or Meta.
std::string typedText(const std::string& key, bool ctrl, bool alt, bool meta);

} // namespace engine::web
