#pragma once
// The side of its anchor on which a tip is placed.
namespace common {

struct TipDirectionType {
    static constexpr int UP = 1;
    static constexpr int DOWN = 2;
    static constexpr int LEFT = 3;
    static constexpr int RIGHT = 4;
    static constexpr int LEFT_UP_HALF = 5;
    static constexpr int LEFT_UP = 6;
    static constexpr int RIGHT_UP = 7;
    static constexpr int RIGHT_DOWN = 8;
    static constexpr int LEFT_DOWN = 9;
};

} // namespace common
