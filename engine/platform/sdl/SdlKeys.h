#pragma once
// Translation of SDL keys to the classic key codes and character codes the display tree speaks
// (Enter 13, Esc 27, A-Z 65-90, 0-9 48-57, F1 112, numpad 0 96, ";" 186 ...).
#include <SDL2/SDL_keyboard.h>

#include <cstdint>

namespace engine::sdl {

// The classic key code of a key, or 0 for a key that has none. The layout's symbol decides; a
// letter or digit key whose symbol is not ASCII (another alphabet) falls back to its position.
std::uint32_t keyCodeFor(SDL_Keycode sym, SDL_Scancode scancode);

// The character the key types with these modifiers on a US layout (0 when it types none):
// 'a' or 'A', '1' or '!', 13 for Enter, 8 for Backspace, 127 for Delete, numpad digits with
// Num Lock. Text itself comes from text input events; this is the event's charCode.
std::uint32_t charCodeFor(SDL_Keycode sym, SDL_Scancode scancode, std::uint16_t mod);

} // namespace engine::sdl
