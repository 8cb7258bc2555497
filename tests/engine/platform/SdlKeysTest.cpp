/*
 * Checks the translation of SDL keys into numeric key codes and character codes with a single
 * table. Each row gives a key symbol, its physical position and the modifier state, and the loop
 * passes these to two independent functions. The key code depends on symbol and position only,
 * while the character also depends on modifiers.
 */
#include "engine/platform/sdl/SdlKeys.h"

#include <gtest/gtest.h>

using namespace engine::sdl;

TEST(SdlKeys, KeysMapToClassicCodesAndCharacters) {
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode sc;
        std::uint16_t mod;
        // A character of 0 means the key produces none; a code of 0 means the key has no mapping.
        std::uint32_t code, ch;
    };
    // The modifier rows carry the subtle rules. Caps Lock and Shift cancel out for letters, so Q
    // with both gives 'q'. Ctrl leaves 'c' as it is instead of making a control character. Keypad
    // 5 keeps code 101 without Num Lock but yields no character.
    const Case cases[] = {
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, 13, 13},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, 13, 13},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, 27, 27},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 8, 8},
        {SDLK_TAB, SDL_SCANCODE_TAB, 0, 9, 9},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 16, 0},
        {SDLK_RCTRL, SDL_SCANCODE_RCTRL, KMOD_RCTRL, 17, 0},
        {SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT, 18, 0},
        {SDLK_SPACE, SDL_SCANCODE_SPACE, 0, 32, 32},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, 33, 0},
        {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 0, 34, 0},
        {SDLK_END, SDL_SCANCODE_END, 0, 35, 0},
        {SDLK_HOME, SDL_SCANCODE_HOME, 0, 36, 0},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 0, 37, 0},
        {SDLK_UP, SDL_SCANCODE_UP, 0, 38, 0},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, 39, 0},
        {SDLK_DOWN, SDL_SCANCODE_DOWN, 0, 40, 0},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, 0, 45, 0},
        {SDLK_DELETE, SDL_SCANCODE_DELETE, 0, 46, 127},
        {SDLK_0, SDL_SCANCODE_0, 0, 48, '0'},
        {SDLK_9, SDL_SCANCODE_9, 0, 57, '9'},
        {SDLK_1, SDL_SCANCODE_1, KMOD_LSHIFT, 49, '!'},
        {SDLK_a, SDL_SCANCODE_A, 0, 65, 'a'},
        {SDLK_z, SDL_SCANCODE_Z, KMOD_RSHIFT, 90, 'Z'},
        {SDLK_q, SDL_SCANCODE_Q, KMOD_CAPS, 81, 'Q'},
        {SDLK_q, SDL_SCANCODE_Q, KMOD_CAPS | KMOD_LSHIFT, 81, 'q'},
        {SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, 67, 'c'},
        {SDLK_F1, SDL_SCANCODE_F1, 0, 112, 0},
        {SDLK_F12, SDL_SCANCODE_F12, 0, 123, 0},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_NUM, 96, '0'},
        {SDLK_KP_9, SDL_SCANCODE_KP_9, KMOD_NUM, 105, '9'},
        {SDLK_KP_5, SDL_SCANCODE_KP_5, 0, 101, 0},
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 0, 186, ';'},
        {SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LSHIFT, 187, '+'},
        {SDLK_COMMA, SDL_SCANCODE_COMMA, 0, 188, ','},
        {SDLK_MINUS, SDL_SCANCODE_MINUS, 0, 189, '-'},
        {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 0, 190, '.'},
        {SDLK_SLASH, SDL_SCANCODE_SLASH, KMOD_LSHIFT, 191, '?'},
        {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 0, 192, '`'},
        {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 0, 219, '['},
        {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 0, 220, '\\'},
        {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 0, 221, ']'},
        {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT, 222, '"'},
        // A Cyrillic layout: the symbol is not Latin, the key's position names the letter.
        {0x0444, SDL_SCANCODE_A, 0, 65, 'a'},
        // Keys without a classic code.
        {SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Adds the key's name to any failure message, since the rows share the same two
        // assertions.
        SCOPED_TRACE(SDL_GetKeyName(c.sym));
        // No modifiers are passed: the 1 key stays 49 with Shift held, although its character
        // becomes '!'.
        EXPECT_EQ(keyCodeFor(c.sym, c.sc), c.code);
        EXPECT_EQ(charCodeFor(c.sym, c.sc, c.mod), c.ch);
    }
}
