/*
 * Connects one SDL window to the engine: events flow in to a stage, and rendered pixels flow out
 * to the window surface. Once a loop is attached, its poller drains SDL's queue and turns each
 * event into an `inject*` call on the stage, which is held weakly. In the other direction,
 * present() clips the changed rectangles, copies them from the back buffer and asks SDL to show
 * them. Both directions depend on the window pointer, so after close() presenting does nothing and
 * the size reads as 0. Attaching replaces an earlier attachment, and detaching can be repeated
 * without harm.
 */
#include "engine/platform/sdl/SdlPlatform.h"

#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/WeakCall.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Stage.h"
#include "engine/platform/sdl/SdlKeys.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace engine::sdl {
namespace {

// Longest wait of the loop between two event pumps.
constexpr double kPumpIntervalMs = 4;
// Lines scrolled per notch of the wheel, as desktop players report it.
constexpr int kLinesPerNotch = 3;

// SDL allocates the clipboard text it hands out, so it has to go back through SDL_free rather than
// delete.
struct SdlFree {
    void operator()(char* p) const { SDL_free(p); }
};

// SDL numbers its buttons from 1 in the order left, middle, right, while the stage counts from 0:
// SDL's right button, 3, becomes 2. A result of -1 makes handleEvent drop the event.
int stageButton(std::uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_MIDDLE:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    default:
        return -1; // side buttons: not used by the display tree
    }
}

// Each KMOD mask covers the left and the right key, so either one sets the flag.
KeyModifiers modifiersOf(std::uint16_t mod) {
    KeyModifiers m;
    m.ctrl = (mod & KMOD_CTRL) != 0;
    m.shift = (mod & KMOD_SHIFT) != 0;
    m.alt = (mod & KMOD_ALT) != 0;
    return m;
}

SDL_SystemCursor sdlCursor(SystemCursor c) {
    switch (c) {
    case SystemCursor::Hand:
        return SDL_SYSTEM_CURSOR_HAND;
    case SystemCursor::IBeam:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::Move:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case SystemCursor::Wait:
        return SDL_SYSTEM_CURSOR_WAIT;
    case SystemCursor::Arrow:
        break;
    }
    // Reached for Arrow and for a value outside the enumeration, so a valid SDL cursor always
    // comes back.
    return SDL_SYSTEM_CURSOR_ARROW;
}

// Whether the surface is 32-bit xRGB in native order, so that rows of the back buffer can be
// copied as they are (the back buffer is opaque: premultiplied ARGB32 is plain xRGB there).
bool isXrgb32(const SDL_Surface* s) {
    const auto f = s->format->format;
    return f == SDL_PIXELFORMAT_XRGB8888 || f == SDL_PIXELFORMAT_ARGB8888;
}

} // namespace

// SDL counts subsystem starts, so each successful one is paired with the quit in the destructor.
// When this throws, the destructor does not run and nothing is left to undo.
SdlPlatform::SdlVideo::SdlVideo() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error(std::string("cannot start the window system: ") + SDL_GetError());
}

SdlPlatform::SdlVideo::~SdlVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Installs the platform only once it is fully built: if the constructor throws, the platform in
// use before stays in place.
std::shared_ptr<SdlPlatform> SdlPlatform::open(const WindowOptions& options) {
    auto p = std::make_shared<SdlPlatform>(options);
    Platform::install(p);
    return p;
}

// Checks the size before touching SDL, then starts video, opens the window and applies the
// options. A failure to start video or open the window throws; an unreadable icon only logs a
// warning.
SdlPlatform::SdlPlatform(const WindowOptions& o) {
    if (o.width < 1 || o.height < 1 || o.width > 16384 || o.height > 16384)
        throw std::invalid_argument("window size out of range: " + std::to_string(o.width) + "x" +
                                    std::to_string(o.height));
    // The window surface is plain memory sent to the X server: no OpenGL texture behind it, which
    // would cost a GL context (a software one on Xvfb) for nothing.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    video_ = std::make_unique<SdlVideo>();
    std::uint32_t flags = SDL_WINDOW_SHOWN | (o.resizable ? SDL_WINDOW_RESIZABLE : 0);
    const int minW = std::clamp(o.minWidth, 0, 16384), minH = std::clamp(o.minHeight, 0, 16384);
    minWidth_ = minW;
    minHeight_ = minH;
    // The minimum wins over the requested size: a width of 300 with a minimum of 400 opens at 400.
    window_.reset(SDL_CreateWindow(o.title.c_str(), o.x, o.y, std::max(o.width, minW),
                                   std::max(o.height, minH), flags));
    if (!window_)
        throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
    // The window manager is told too, so the user cannot drag the window smaller.
    if (minW > 0 || minH > 0)
        SDL_SetWindowMinimumSize(window_.get(), std::max(minW, 1), std::max(minH, 1));
    if (!o.iconPath.empty())
        setIcon(o.iconPath);
    // The input method engages only while an input field has the focus (startTextInput).
    SDL_StopTextInput();
    rects_.reserve(64);
}

// Cursors and window are released here in the body, while `video_` still keeps the subsystem
// running; members are destroyed only after the body ends.
SdlPlatform::~SdlPlatform() {
    detach();
    frameView_.reset();
    for (auto& c : cursors_)
        c.reset();
    window_.reset();
}

void SdlPlatform::setIcon(const std::string& path) {
    std::unique_ptr<SDL_Surface, SurfaceDeleter> icon(IMG_Load(path.c_str()));
    if (!icon) {
        logWarning("window icon " + path + " cannot be read: " + IMG_GetError());
        return;
    }
    // SDL keeps its own copy of the icon, so the surface can be freed on return.
    SDL_SetWindowIcon(window_.get(), icon.get());
}

// Gives the loop only if it is still the one passed to attach(). The serial is compared instead of
// a stored pointer, so a loop that was destroyed or replaced yields nullptr and is never touched.
Loop* SdlPlatform::attachedLoop() const {
    if (!loopSerial_ || !Loop::exists() || Loop::current().serial() != loopSerial_)
        return nullptr;
    return &Loop::current();
}

// Drops any earlier attachment first, so two pollers never run for one window. The stage takes the
// window's real size before events start to arrive, as that size may differ from the one asked
// for.
void SdlPlatform::attach(const std::shared_ptr<Stage>& stage, Loop& loop) {
    detach();
    stage_ = stage;
    if (stage && window_) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_.get(), &w, &h);
        resizeStage(*stage, w, h);
    }
    loopSerial_ = loop.serial();
    poller_ = loop.addPoller(engine::weakCall(this, &SdlPlatform::pumpEvents), kPumpIntervalMs,
                             "window events");
}

// The stage never goes below the minimum size, even if the window does: with a minimum width of
// 400 and a window of 300, the stage stays 400 wide and present() cuts off the rest.
void SdlPlatform::resizeStage(Stage& stage, int windowWidth, int windowHeight) {
    const int w = std::max(windowWidth, minWidth_), h = std::max(windowHeight, minHeight_);
    if (w == stage.stageWidth() && h == stage.stageHeight()) {
        // A new window surface over a stage that keeps its size: nothing of the stage changes,
        // so the last frame is shown on the new surface as it is.
        presentLast(stage);
        return;
    }
    stage.resize(w, h);
}

void SdlPlatform::presentLast(const Stage& stage) {
    if (auto back = stage.backBuffer()) {
        Rectangle all = back->rect();
        present(*back, {all});
    }
}

// The poller is removed only while its own loop is current. Clearing the serial makes a second
// call find no loop, which is why attach(), close() and the destructor can all call this.
void SdlPlatform::detach() {
    if (Loop* loop = attachedLoop())
        loop->removePoller(poller_);
    poller_ = 0;
    loopSerial_ = 0;
    stage_.reset();
}

void SdlPlatform::close() {
    // Uninstalls only itself; a platform installed later stays in use.
    if (&Platform::current() == this)
        Platform::install(nullptr);
    detach();
    frameView_.reset();
    for (auto& c : cursors_)
        c.reset();
    window_.reset();
}

int SdlPlatform::width() const {
    int w = 0;
    if (window_)
        SDL_GetWindowSize(window_.get(), &w, nullptr);
    return w;
}

int SdlPlatform::height() const {
    int h = 0;
    if (window_)
        SDL_GetWindowSize(window_.get(), nullptr, &h);
    return h;
}

// Empties the whole queue on each call. Once a quit event has been seen, the result stays false.
bool SdlPlatform::pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handleEvent(e);
    return !quit_;
}

bool SdlPlatform::hasWindow(std::uint32_t windowId) const {
    return window_ && SDL_GetWindowID(window_.get()) == windowId;
}

void SdlPlatform::handleEvent(const SDL_Event& e) {
    // Handled before the stage is looked up, so the window can still end the loop after the stage
    // is gone.
    if (e.type == SDL_QUIT) {
        quit_ = true;
        if (Loop* loop = attachedLoop())
            loop->quit();
        return;
    }
    // The locked pointer keeps the stage alive until the event is handled, even if a listener
    // drops its last other owner.
    auto stage = stage_.lock();
    if (!stage)
        return;
    switch (e.type) {
    case SDL_MOUSEMOTION:
        // The position is remembered because the wheel case below injects at the last known
        // pointer position.
        mouseX_ = e.motion.x;
        mouseY_ = e.motion.y;
        stage->injectMouseMove(mouseX_, mouseY_);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int button = stageButton(e.button.button);
        if (button < 0)
            break;
        mouseX_ = e.button.x;
        mouseY_ = e.button.y;
        if (e.type == SDL_MOUSEBUTTONDOWN)
            stage->injectMouseDown(mouseX_, mouseY_, button);
        else
            stage->injectMouseUp(mouseX_, mouseY_, button);
        break;
    }
    case SDL_MOUSEWHEEL: {
        int notches = e.wheel.y;
        // A flipped direction reports the opposite sign, so it is turned back: -2 flipped becomes
        // 2 notches, or 6 lines.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        if (notches != 0)
            stage->injectMouseWheel(mouseX_, mouseY_, notches * kLinesPerNotch);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Keysym& k = e.key.keysym;
        // A key without a classic code sends no key event, but text it types still arrives through
        // SDL_TEXTINPUT.
        std::uint32_t code = keyCodeFor(k.sym, k.scancode);
        if (code == 0)
            break;
        std::uint32_t ch = charCodeFor(k.sym, k.scancode, k.mod);
        if (e.type == SDL_KEYDOWN)
            stage->injectKeyDown(code, ch, modifiersOf(k.mod));
        else
            stage->injectKeyUp(code, ch, modifiersOf(k.mod));
        break;
    }
    case SDL_TEXTINPUT:
        stage->injectTextInput(e.text.text);
        break;
    case SDL_TEXTEDITING:
        stage->injectTextEditing(e.edit.text, e.edit.start, e.edit.length);
        break;
    case SDL_WINDOWEVENT:
        // Events for another window, or arriving after close(), must not resize or repaint this
        // stage.
        if (!hasWindow(e.window.windowID))
            break;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_LEAVE:
            stage->injectMouseLeave();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The window surface is made anew for the new size, and shows the whole stage again.
            resizeStage(*stage, e.window.data1, e.window.data2);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // The window system lost what was shown.
            presentLast(*stage);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

std::string SdlPlatform::clipboardText() {
    if (!SDL_HasClipboardText())
        return {};
    std::unique_ptr<char, SdlFree> text(SDL_GetClipboardText());
    return text ? std::string(text.get()) : std::string();
}

void SdlPlatform::setClipboardText(const std::string& utf8) {
    Platform::setClipboardText(utf8);
    // A failure is only logged. The base class has its copy by then, though clipboardText() reads
    // from SDL.
    if (SDL_SetClipboardText(utf8.c_str()) != 0)
        logWarning(std::string("cannot set the clipboard: ") + SDL_GetError());
}

void SdlPlatform::startTextInput(const Rectangle& caret) {
    Platform::startTextInput(caret);
    // The corner rounds down and the size rounds up to at least 1, so a caret at x 10.6 with width
    // 0 gives x 10 and width 1.
    SDL_Rect r{static_cast<int>(std::floor(caret.x)), static_cast<int>(std::floor(caret.y)),
               std::max(1, static_cast<int>(std::ceil(caret.width))),
               std::max(1, static_cast<int>(std::ceil(caret.height)))};
    SDL_SetTextInputRect(&r);
    // The rectangle above is updated on every call, so a moving caret is followed without
    // restarting the input method.
    if (!SDL_IsTextInputActive())
        SDL_StartTextInput();
}

void SdlPlatform::stopTextInput() {
    Platform::stopTextInput();
    if (SDL_IsTextInputActive())
        SDL_StopTextInput();
}

void SdlPlatform::showCursor(bool visible) {
    Platform::showCursor(visible);
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlPlatform::setSystemCursor(SystemCursor c) {
    Platform::setSystemCursor(c);
    // One slot per cursor shape, filled on first use. SDL goes on using the cursor that is set, so
    // it has to stay alive in its slot.
    auto& slot = cursors_[static_cast<std::size_t>(c)];
    if (!slot)
        slot.reset(SDL_CreateSystemCursor(sdlCursor(c)));
    if (slot)
        SDL_SetCursor(slot.get());
}

void SdlPlatform::setTitle(const std::string& title) {
    if (window_)
        SDL_SetWindowTitle(window_.get(), title.c_str());
}

// Copies one rectangle to the same place on the surface. `r` must lie inside both the frame and
// the target, since the row copy checks no bounds; present() clips it beforehand.
void SdlPlatform::copyRect(const BitmapData& frame, SDL_Surface* target, const SDL_Rect& r) {
    if (isXrgb32(target)) {
        if (SDL_MUSTLOCK(target))
            SDL_LockSurface(target);
        const std::uint32_t* src = frame.data();
        const int srcStride = frame.stride();
        auto* dst = static_cast<std::uint8_t*>(target->pixels);
        // The surface pitch is in bytes but the frame stride is in pixels. With a pitch of 3600
        // and a stride of 900, x 5 on row 2 is byte 7220 of the target and pixel 1805 of the
        // source, the same offset.
        for (int y = r.y; y < r.y + r.h; ++y)
            std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * target->pitch + r.x * 4,
                        src + static_cast<std::ptrdiff_t>(y) * srcStride + r.x,
                        static_cast<std::size_t>(r.w) * 4);
        if (SDL_MUSTLOCK(target))
            SDL_UnlockSurface(target);
        return;
    }
    // Another format (16-bit displays): let SDL convert through a view of the back buffer.
    const void* pixels = frame.data();
    // The view borrows the frame's pixels without copying them, so it is rebuilt when the buffer
    // or its size changes and reused otherwise.
    if (!frameView_ || frameViewPixels_ != pixels || frameView_->w != frame.width() ||
        frameView_->h != frame.height()) {
        frameView_.reset(SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<void*>(pixels), frame.width(), frame.height(), 32, frame.stride() * 4,
            SDL_PIXELFORMAT_XRGB8888));
        frameViewPixels_ = pixels;
        if (!frameView_) {
            logError(std::string("cannot present the frame: ") + SDL_GetError());
            return;
        }
        SDL_SetSurfaceBlendMode(frameView_.get(), SDL_BLENDMODE_NONE);
    }
    // SDL writes the clipped rectangle back into its destination argument, so the blit works on
    // copies of `r`.
    SDL_Rect src = r, dst = r;
    SDL_BlitSurface(frameView_.get(), &src, target, &dst);
}

void SdlPlatform::present(const BitmapData& frame, const std::vector<Rectangle>& rects) {
    if (!window_ || frame.disposed())
        return;
    // Fetched anew for each frame, because SDL invalidates the surface when the window is resized.
    SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
    if (!surface) {
        logError(std::string("cannot present the frame: ") + SDL_GetError());
        return;
    }
    // Window and stage can differ in size, so only the area they share is copied. At a shared
    // width of 900, a rectangle at x 890 and 20 wide is cut to 10.
    const int w = std::min(surface->w, frame.width());
    const int h = std::min(surface->h, frame.height());
    rects_.clear();
    for (const auto& rect : rects) {
        Rectangle c = rect.pixelAligned().intersection({0, 0, double(w), double(h)});
        if (c.isEmpty())
            continue;
        SDL_Rect r{static_cast<int>(c.x), static_cast<int>(c.y), static_cast<int>(c.width),
                   static_cast<int>(c.height)};
        copyRect(frame, surface, r);
        rects_.push_back(r);
    }
    // When every rectangle was empty or outside, the window is not updated and the present is not
    // counted.
    if (rects_.empty())
        return;
    if (SDL_UpdateWindowSurfaceRects(window_.get(), rects_.data(),
                                     static_cast<int>(rects_.size())) != 0)
        logError(std::string("cannot show the frame: ") + SDL_GetError());
    ++presents_;
}

// Reads what was copied to the window surface, not the stage's back buffer. Gives 0 without a
// window or outside the surface, which is also the value of a black pixel.
std::uint32_t SdlPlatform::surfacePixel(int x, int y) const {
    if (!window_)
        return 0;
    SDL_Surface* s = SDL_GetWindowSurface(window_.get());
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h)
        return 0;
    if (SDL_MUSTLOCK(s))
        SDL_LockSurface(s);
    const auto* row =
        static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    // Starts at zero because a 16-bit surface fills only two of the four bytes.
    std::uint32_t raw = 0;
    std::memcpy(&raw, row + x * s->format->BytesPerPixel, s->format->BytesPerPixel);
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    std::uint8_t r = 0, g = 0, b = 0;
    SDL_GetRGB(raw, s->format, &r, &g, &b);
    // The result is 0xRRGGBB with the top byte 0: red 255, green 128, blue 0 gives 0xFF8000.
    return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}

} // namespace engine::sdl
