#pragma once
// The browser backend: the stage shown in a <canvas> of the page, and the page's input.
//
// * Frames: the changed rectangles of the stage's back buffer are put on the canvas's 2D context
//   (putImageData), nothing else is drawn.
// * The loop: the browser's animation frames turn it (emscripten_set_main_loop), each turn
//   waiting for nothing; the loop's own frame rate decides when the stage renders. Network
//   callbacks turn it too (WebLoop.h).
// * Input (emscripten/html5.h): mouse, wheel and keys. While an input field has the focus the
//   page's hidden text area (WebTextArea.h) takes the typed text and the input method's
//   composition, at the field's caret; otherwise the text a key types (any single character)
//   comes from the key event. Paste (Ctrl+V) reads the page's paste event, which fills the
//   clipboard before the stage sees the key, and copy and cut hand the stage's clipboard to the
//   page's copy and cut events.
// * The cursor is the canvas's CSS cursor; the title the document's.
//
// Usage (one per page):
//     auto web = web::WebPlatform::open("#canvas");   // installs itself
//     web->attach(stage);
//     web->run(loop);                                  // returns at once; the browser drives
#include "engine/platform/Platform.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Loop;
class Stage;
} // namespace engine

namespace engine::web {

class WebPlatform : public Platform, public std::enable_shared_from_this<WebPlatform> {
public:
    // Takes the canvas of the CSS selector (sized to the stage by attach) and installs itself.
    static std::shared_ptr<WebPlatform> open(const std::string& canvasSelector);

    explicit WebPlatform(std::string canvasSelector); // use open()
    ~WebPlatform() override;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    // Feeds the page's input to `stage` (held weakly) and sizes the canvas to it.
    void attach(const std::shared_ptr<Stage>& stage);
    // Hands `loop` (which must outlive the page's run) to the browser's animation frames.
    void run(Loop& loop);

    // --- Platform
    void setClipboardText(const std::string& utf8) override;
    void startTextInput(const Rectangle& caretRect) override;
    void stopTextInput() override;
    void showCursor(bool visible) override;
    void setSystemCursor(SystemCursor c) override;
    void present(const BitmapData& frame, const std::vector<Rectangle>& rects) override;
    void setTitle(const std::string& title) override;

    // From the page's events (the callbacks of WebPlatform.cpp).
    void pasted(const std::string& utf8);
    // From the text area: the input method's composition (cursor in characters), plain typed
    // text, and the text a composition committed.
    void composing(const std::string& utf8, int cursor);
    void typed(const std::string& utf8);
    void committed(const std::string& utf8);
    const std::string& copied() const { return copied_; }
    std::shared_ptr<Stage> stage() const { return stage_.lock(); }
    const std::string& canvas() const { return canvas_; }
    double mouseX = 0, mouseY = 0;

private:
    void applyCursor();

    std::string canvas_;
    std::weak_ptr<Stage> stage_;
    std::vector<unsigned char> rgba_; // one rectangle's pixels for the canvas
    std::string copied_;
};

} // namespace engine::web
