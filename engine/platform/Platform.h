#pragma once
// What the window system offers the engine beyond pixels: clipboard, text input (IME), the mouse
// cursor and presenting frames. The SDL backend implements it for a real window; the headless
// backend keeps everything in memory. Without a backend, a memory-only default is used.
#include "engine/core/Geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class BitmapData;

enum class SystemCursor { Arrow, Hand, IBeam, Move, Wait };

class Platform {
public:
    virtual ~Platform() = default;

    virtual std::string clipboardText() { return clipboard_; }
    virtual void setClipboardText(const std::string& utf8) { clipboard_ = utf8; }

    // Text input for the focused input field; the rectangle (stage coordinates) tells the input
    // method where the caret stands so that its candidate window opens beside it.
    virtual void startTextInput(const Rectangle& caretRect) {
        textInput_ = true;
        textInputRect_ = caretRect;
    }
    virtual void stopTextInput() { textInput_ = false; }
    bool textInputActive() const { return textInput_; }
    const Rectangle& textInputRect() const { return textInputRect_; }

    virtual void showCursor(bool visible) { cursorVisible_ = visible; }
    bool cursorVisible() const { return cursorVisible_; }
    virtual void setSystemCursor(SystemCursor c) { cursor_ = c; }
    SystemCursor systemCursor() const { return cursor_; }

    // Shows the changed rectangles (stage pixels) of a rendered frame.
    virtual void present(const BitmapData& /*frame*/, const std::vector<Rectangle>& /*rects*/) {}
    virtual void setTitle(const std::string& /*title*/) {}

    // The platform in use (a memory-only default until a backend installs itself).
    static Platform& current();
    static void install(std::shared_ptr<Platform> p);

private:
    std::string clipboard_;
    bool textInput_ = false;
    Rectangle textInputRect_;
    bool cursorVisible_ = true;
    SystemCursor cursor_ = SystemCursor::Arrow;
};

} // namespace engine
