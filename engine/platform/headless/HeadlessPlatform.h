#pragma once
// The platform without a window: the clipboard, text input state and cursor live in memory (the
// base class), and presenting only counts frames and remembers their rectangles, so tests can see
// what would have reached the screen.
#include "engine/platform/Platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine::headless {

class HeadlessPlatform : public Platform {
public:
    void present(const BitmapData& frame, const std::vector<Rectangle>& rects) override;
    void setTitle(const std::string& title) override { title_ = title; }

    const std::string& title() const { return title_; }
    std::uint64_t presentCount() const { return presents_; }
    const std::vector<Rectangle>& lastPresented() const { return lastRects_; }

private:
    std::string title_;
    std::uint64_t presents_ = 0;
    std::vector<Rectangle> lastRects_;
};

} // namespace engine::headless
