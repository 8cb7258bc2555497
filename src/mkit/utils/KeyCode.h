#pragma once
// The key codes the program uses (the classic ASCII-style codes of the display layer).
#include <cstdint>

namespace mkit {

struct KeyCode {
    static constexpr std::uint32_t W = 87, A = 65, S = 83, D = 68, F = 70, G = 71, H = 72, J = 74,
                                   K = 75, L = 76, U = 85, I = 73, O = 79, Z = 90, X = 88, C = 67,
                                   V = 86, B = 66, N = 78, M = 77;
    static constexpr std::uint32_t KEY_1 = 49, KEY_2 = 50, KEY_3 = 51, KEY_4 = 52, KEY_5 = 53,
                                   KEY_6 = 54, KEY_7 = 55, KEY_8 = 56, KEY_9 = 57, KEY_0 = 48;
    static constexpr std::uint32_t CTRL = 17, SHIFT = 16, SPACE = 32, ENTER = 13, ESC = 27;
};

} // namespace mkit
