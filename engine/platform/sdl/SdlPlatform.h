#pragma once
// The desktop backend: one SDL2 window that shows the stage, and the window system's input,
// clipboard, text input (IME) and cursors.
//
// Frames are presented in software: the changed rectangles of the stage's back buffer are copied
// into the window surface and only those rectangles are sent to the screen. Events are pumped by a
// poller of the loop that lets the loop wait at most a few milliseconds, so input stays prompt
// while the loop sleeps between frames.
//
// Only the video subsystem is started here; sound opens its own device (or goes without).
//
// Usage:
//     auto platform = sdl::SdlPlatform::open({"Varnok", 900, 600});   // installs itself
//     platform->attach(stage, loop);
//     loop.run();                 // until the window is closed
//     platform->close();          // uninstalls, closes the window
#include "engine/platform/Platform.h"

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Loop;
class Stage;
} // namespace engine

namespace engine::sdl {

struct WindowOptions {
    std::string title = "Varnok";
    int width = 900;
    int height = 600;
    bool resizable = false;
    // A PNG shown as the window's icon; empty for none. A picture that cannot be read is
    // reported in the log and the window opens without it.
    std::string iconPath;
    // Where the window opens; SDL_WINDOWPOS_UNDEFINED lets the window manager choose.
    int x = SDL_WINDOWPOS_UNDEFINED;
    int y = SDL_WINDOWPOS_UNDEFINED;
    // The smallest size the window may be given (0: no limit). A first size below it opens at it.
    // It is also the smallest size the stage is laid out for: a window made smaller all the same
    // (no window manager, or one that ignores the hint) shows the stage's top-left part, and what
    // does not fit is cut at the right and bottom.
    int minWidth = 0;
    int minHeight = 0;
};

class SdlPlatform : public Platform, public std::enable_shared_from_this<SdlPlatform> {
public:
    // Starts SDL video, opens the window and installs the platform. Throws std::runtime_error
    // with SDL's reason when there is no display or the window cannot be made.
    static std::shared_ptr<SdlPlatform> open(const WindowOptions& options);

    explicit SdlPlatform(const WindowOptions& options); // use open()
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Feeds the window's input to `stage` and pumps events on every turn of `loop`. The stage is
    // held weakly. Closing the window quits the loop.
    void attach(const std::shared_ptr<Stage>& stage, Loop& loop);
    void detach();
    // Uninstalls the platform (when it is the current one), stops pumping and closes the window.
    // Safe to call twice.
    void close();
    bool isOpen() const { return window_ != nullptr; }

    // Handles every pending window-system event. Returns false once the user asked to quit.
    bool pumpEvents();
    // Translates one event for the stage (exposed for tests, which push synthetic events).
    void handleEvent(const SDL_Event& event);

    SDL_Window* window() const { return window_.get(); }
    int width() const;
    int height() const;
    // The pixel shown at a window point (0xRRGGBB), read from the window surface.
    std::uint32_t surfacePixel(int x, int y) const;
    // How many frames were presented, and the rectangles of the last one (window pixels).
    std::uint64_t presentCount() const { return presents_; }
    const std::vector<SDL_Rect>& lastPresented() const { return rects_; }

    // --- Platform
    std::string clipboardText() override;
    void setClipboardText(const std::string& utf8) override;
    void startTextInput(const Rectangle& caretRect) override;
    void stopTextInput() override;
    void showCursor(bool visible) override;
    void setSystemCursor(SystemCursor c) override;
    void present(const BitmapData& frame, const std::vector<Rectangle>& rects) override;
    void setTitle(const std::string& title) override;

private:
    struct SdlVideo { // SDL_InitSubSystem / SDL_QuitSubSystem of the video part
        SdlVideo();
        ~SdlVideo();
        SdlVideo(const SdlVideo&) = delete;
        SdlVideo& operator=(const SdlVideo&) = delete;
    };
    struct WindowDeleter {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    };
    struct CursorDeleter {
        void operator()(SDL_Cursor* c) const { SDL_FreeCursor(c); }
    };
    struct SurfaceDeleter {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };

    void setIcon(const std::string& path);
    // Lays the stage out for the window's size, but never below the smallest size.
    void resizeStage(Stage& stage, int windowWidth, int windowHeight);
    // Shows the stage's last frame again as it is (the window system lost what was shown).
    void presentLast(const Stage& stage);
    void copyRect(const BitmapData& frame, SDL_Surface* target, const SDL_Rect& r);
    bool hasWindow(std::uint32_t windowId) const;
    Loop* attachedLoop() const;

    std::unique_ptr<SdlVideo> video_;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::array<std::unique_ptr<SDL_Cursor, CursorDeleter>, 5> cursors_;
    // A view of the back buffer as an SDL surface, for window surfaces of another pixel format.
    std::unique_ptr<SDL_Surface, SurfaceDeleter> frameView_;
    const void* frameViewPixels_ = nullptr;

    std::weak_ptr<Stage> stage_;
    std::uint64_t loopSerial_ = 0; // the loop the poller belongs to (0: none)
    std::uint64_t poller_ = 0;

    std::vector<SDL_Rect> rects_;
    std::uint64_t presents_ = 0;
    bool quit_ = false;
    double mouseX_ = 0, mouseY_ = 0;
    int minWidth_ = 0, minHeight_ = 0;
};

} // namespace engine::sdl
