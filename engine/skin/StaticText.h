#pragma once
// A text drawn with Pango in a box: the text fields of skin symbols until the editable text field
// takes their place, and simple captions. Not editable, not selectable.
#include "engine/display/DisplayObject.h"

#include <cstdint>
#include <string>

namespace engine::skin {

struct TextStyle {
    std::string font = "WenQuanYi Micro Hei, Noto Sans CJK SC, sans-serif";
    double size = 12;
    std::uint32_t color = 0x000000;
    bool bold = false, italic = false;
    std::string align = "left"; // left, center, right
    bool multiline = false, wordWrap = false;
};

class StaticText : public InteractiveObject {
public:
    StaticText(std::string text, TextStyle style, double width, double height)
        : text_(std::move(text)), style_(std::move(style)), width_(width), height_(height) {}
    const std::string& text() const { return text_; }
    void setText(std::string t);
    const TextStyle& style() const { return style_; }
    Rectangle contentBounds() const override { return {0, 0, width_, height_}; }
    void drawContent(cairo_t* cr) const override;

private:
    std::string text_;
    TextStyle style_;
    double width_, height_;
};

} // namespace engine::skin
