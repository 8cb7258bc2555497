/*
 * Maps SDL keys to classic key codes, and those codes plus the modifier state to characters. The
 * key code is settled first, from the symbol and then from the physical position. The character
 * lookup starts from that code, so a change to the code ranges must be made in both functions.
 * Both are pure functions over constant tables.
 */
#include "engine/platform/sdl/SdlKeys.h"

namespace engine::sdl {
namespace {

// Punctuation keys of the US layout: symbol, classic code, shifted character.
struct Punct {
    SDL_Keycode sym;
    std::uint32_t code;
    char shifted;
};
constexpr Punct kPunct[] = {
    {SDLK_SEMICOLON, 186, ':'},    {SDLK_EQUALS, 187, '+'},      {SDLK_COMMA, 188, '<'},
    {SDLK_MINUS, 189, '_'},        {SDLK_PERIOD, 190, '>'},      {SDLK_SLASH, 191, '?'},
    {SDLK_BACKQUOTE, 192, '~'},    {SDLK_LEFTBRACKET, 219, '{'}, {SDLK_BACKSLASH, 220, '|'},
    {SDLK_RIGHTBRACKET, 221, '}'}, {SDLK_QUOTE, 222, '"'},
};
// Indexed by digit, so '0' gives ')' and '2' gives '@'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

const Punct* punct(SDL_Keycode sym) {
    for (const auto& p : kPunct)
        if (p.sym == sym)
            return &p;
    return nullptr;
}

// Numpad digit 0-9 for a keypad key, or -1.
int keypadDigit(SDL_Keycode sym) {
    // SDL numbers keypad 0 after keypad 9, so it needs its own test outside the 1-9 range.
    if (sym == SDLK_KP_0)
        return 0;
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
        return static_cast<int>(sym - SDLK_KP_1) + 1;
    return -1;
}

} // namespace

// Tests run from symbol to position, so on a layout that moves letters the printed letter wins. On
// a Cyrillic layout the symbol matches nothing above, and the key in the position of Latin A still
// gives 65.
std::uint32_t keyCodeFor(SDL_Keycode sym, SDL_Scancode sc) {
    if (sym >= SDLK_a && sym <= SDLK_z)
        return static_cast<std::uint32_t>(sym - SDLK_a) + 65;
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return static_cast<std::uint32_t>(sym - SDLK_0) + 48;
    if (sym >= SDLK_F1 && sym <= SDLK_F12)
        return static_cast<std::uint32_t>(sym - SDLK_F1) + 112;
    // Keypad digits get 96-105, distinct from the main row's 48-57, and they do so whatever the
    // state of Num Lock.
    if (int d = keypadDigit(sym); d >= 0)
        return 96 + static_cast<std::uint32_t>(d);
    if (const Punct* p = punct(sym))
        return p->code;
    switch (sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_ESCAPE:
        return 27;
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_TAB:
        return 9;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return 17;
    case SDLK_LALT:
    case SDLK_RALT:
        return 18;
    case SDLK_PAUSE:
        return 19;
    case SDLK_CAPSLOCK:
        return 20;
    case SDLK_SPACE:
        return 32;
    case SDLK_PAGEUP:
        return 33;
    case SDLK_PAGEDOWN:
        return 34;
    case SDLK_END:
        return 35;
    case SDLK_HOME:
        return 36;
    case SDLK_LEFT:
        return 37;
    case SDLK_UP:
        return 38;
    case SDLK_RIGHT:
        return 39;
    case SDLK_DOWN:
        return 40;
    case SDLK_INSERT:
        return 45;
    case SDLK_DELETE:
        return 46;
    case SDLK_KP_MULTIPLY:
        return 106;
    case SDLK_KP_PLUS:
        return 107;
    case SDLK_KP_MINUS:
        return 109;
    case SDLK_KP_PERIOD:
        return 110;
    case SDLK_KP_DIVIDE:
        return 111;
    case SDLK_NUMLOCKCLEAR:
        return 144;
    case SDLK_SCROLLLOCK:
        return 145;
    default:
        break;
    }
    // Another alphabet: the key's position still names a Latin letter or a digit.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<std::uint32_t>(sc - SDL_SCANCODE_A) + 65;
    // Scancodes run 1 to 9 and then 0, unlike the symbols, hence the base of 49 here and the
    // separate test for 0.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<std::uint32_t>(sc - SDL_SCANCODE_1) + 49;
    if (sc == SDL_SCANCODE_0)
        return 48;
    return 0;
}

std::uint32_t charCodeFor(SDL_Keycode sym, SDL_Scancode sc, std::uint16_t mod) {
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool caps = (mod & KMOD_CAPS) != 0;
    std::uint32_t code = keyCodeFor(sym, sc);
    if (code >= 65 && code <= 90)
        return (shift != caps) ? code : code + 32;
    if (code >= 48 && code <= 57)
        return shift ? static_cast<unsigned char>(kShiftedDigits[code - 48]) : code;
    // Without Num Lock these keys type nothing. With it, numpad 5 is 101 - 48 = 53, '5'.
    if (code >= 96 && code <= 105)
        return (mod & KMOD_NUM) ? code - 48 : 0;
    // Unshifted, the SDL symbol is itself the ASCII character: the semicolon key has code 186 but
    // types 59, or 58 (':') with Shift.
    if (const Punct* p = punct(sym))
        return shift ? static_cast<unsigned char>(p->shifted) : static_cast<std::uint32_t>(sym);
    switch (code) {
    case 13:
        return 13;
    case 27:
        return 27;
    case 8:
        return 8;
    case 9:
        return 9;
    case 32:
        return 32;
    case 46:
        return 127;
    case 106:
        return '*';
    case 107:
        return '+';
    case 109:
        return '-';
    // The numpad point depends on Num Lock as the digits do, while the operator keys around it
    // type their character regardless.
    case 110:
        return (mod & KMOD_NUM) ? '.' : 0;
    case 111:
        return '/';
    default:
        return 0;
    }
}

} // namespace engine::sdl
