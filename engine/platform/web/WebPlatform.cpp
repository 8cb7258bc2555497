/*
 * Connects a canvas of the page to the engine's stage: mouse, wheel, key, clipboard and text area
 * events are injected into the stage, and changed rectangles of a frame are copied to the canvas.
 * open() registers the listeners, attach() names the stage and sizes the canvas to it, and run()
 * starts the turns per animation frame. The event handlers leave the loop's turn to a later task
 * of the browser. Input that finds no stage is dropped.
 */
#include "engine/platform/web/WebPlatform.h"

#include "engine/core/Loop.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Stage.h"
#include "engine/platform/web/WebKeys.h"
#include "engine/platform/web/WebLoop.h"
#include "engine/platform/web/WebTextArea.h"

#include <emscripten.h>
#include <emscripten/em_js.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// The one platform of the page, for the page's own listeners (paste, copy).
std::weak_ptr<engine::web::WebPlatform> thePage;
} // namespace

extern "C" {

// The page's paste event: its text (UTF-8, freed here).
EMSCRIPTEN_KEEPALIVE void varnok_web_pasted(char* utf8) {
    // Copied before the free, because the page handed the buffer over with this call.
    std::string text = utf8 ? utf8 : "";
    std::free(utf8);
    // The page's listeners outlast the platform; once it is gone the weak pointer turns their
    // calls into nothing.
    if (auto p = thePage.lock())
        p->pasted(text);
}

// The page's copy and cut events: what the stage last put on the clipboard ("" for nothing).
EMSCRIPTEN_KEEPALIVE const char* varnok_web_copied() {
    auto p = thePage.lock();
    return p ? p->copied().c_str() : "";
}

// The text area's events (WebTextArea.cpp); the text stays the caller's.
EMSCRIPTEN_KEEPALIVE void varnok_web_composing(const char* utf8, int cursor) {
    if (auto p = thePage.lock())
        p->composing(utf8 ? utf8 : "", cursor);
}

// The unnamed int gives the three text area callbacks one signature; only composing uses its
// cursor.
EMSCRIPTEN_KEEPALIVE void varnok_web_typed(const char* utf8, int) {
    if (auto p = thePage.lock())
        p->typed(utf8 ? utf8 : "");
}

EMSCRIPTEN_KEEPALIVE void varnok_web_committed(const char* utf8, int) {
    if (auto p = thePage.lock())
        p->committed(utf8 ? utf8 : "");
}

} // extern "C"

EM_JS(void, varnok_web_listen_clipboard, (), {
    document.addEventListener(
        "paste", function(e) {
            var text = (e.clipboardData || window.clipboardData).getData("text/plain") || "";
            // Keeps the browser from inserting the text itself; a field gets it through the stage.
            e.preventDefault();
            // lengthBytesUTF8 leaves out the terminating zero, hence the extra byte: "ä" needs 2 +
            // 1 = 3.
            var size = lengthBytesUTF8(text) + 1;
            var ptr = _malloc(size);
            stringToUTF8(text, ptr, size);
            _varnok_web_pasted(ptr);
        });
    // Ctrl+C and Ctrl+X reached the stage first (its key event), which put the selection on its
    // clipboard; a cut has removed it from the field already.
    function handOver(e) {
        // Decoded into a JavaScript string at once, so the C++ pointer is not kept. An empty
        // string leaves the event to the browser.
        var text = UTF8ToString(_varnok_web_copied());
        if (!text)
            return;
        e.clipboardData.setData('text/plain', text);
        // Without this the browser would ignore the data set above and copy its own selection.
        e.preventDefault();
    }
    document.addEventListener('copy', handOver);
    document.addEventListener('cut', handOver);
});

// The drawing size and the CSS size are set alike, so one stage pixel is one CSS pixel and mouse
// positions need no scaling. The context is kept on the element for varnok_web_put, which draws
// nothing until this has run.
EM_JS(void, varnok_web_size_canvas, (const char* selector, int w, int h), {
    var c = document.querySelector(UTF8ToString(selector));
    if (!c)
        return;
    c.width = w;
    c.height = h;
    c.style.width = w + "px";
    c.style.height = h + "px";
    c.varnokContext = c.getContext("2d", {alpha : false});
});

// The pixel array is a view into the module's memory, not a copy. It is made anew for each call
// because a heap that grows gets another buffer; putImageData has copied the pixels by the time it
// returns, so the caller may reuse them.
EM_JS(void, varnok_web_put,
      (const char* selector, const unsigned char* rgba, int x, int y, int w, int h), {
          var c = document.querySelector(UTF8ToString(selector));
          if (!c || !c.varnokContext)
              return;
          var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4);
          c.varnokContext.putImageData(new ImageData(pixels, w, h), x, y);
      });

EM_JS(void, varnok_web_cursor, (const char* selector, const char* cursor), {
    var c = document.querySelector(UTF8ToString(selector));
    if (c)
        c.style.cursor = UTF8ToString(cursor);
});

EM_JS(void, varnok_web_title, (const char* title), { document.title = UTF8ToString(title); });

namespace engine::web {
namespace {

// Lines scrolled per notch of the wheel, as on the desktop.
constexpr int kLinesPerNotch = 3;

WebPlatform* self(void* user) {
    return static_cast<WebPlatform*>(user);
}

// Meta counts as Ctrl, so Command shortcuts on a Mac reach the stage as Ctrl ones.
KeyModifiers modifiersOf(const EmscriptenKeyboardEvent& e) {
    KeyModifiers m;
    m.ctrl = e.ctrlKey || e.metaKey;
    m.shift = e.shiftKey;
    m.alt = e.altKey;
    return m;
}

// Serves all four mouse events. Returning 1 suppresses the browser's default action, 0 leaves it.
int onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    WebPlatform* p = self(user);
    auto stage = p->stage();
    if (!stage)
        return 0;
    if (type == EMSCRIPTEN_EVENT_MOUSELEAVE) {
        stage->injectMouseLeave();
        return 0;
    }
    // Stored on the platform because onWheel injects at the last known mouse position.
    p->mouseX = e->targetX;
    p->mouseY = e->targetY;
    switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
        stage->injectMouseMove(p->mouseX, p->mouseY);
        break;
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
        // 0 is left, 1 middle and 2 right; the side buttons 3 and 4 are not injected, yet still
        // count as handled.
        if (e->button <= 2)
            stage->injectMouseDown(p->mouseX, p->mouseY, e->button);
        break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
        if (e->button <= 2)
            stage->injectMouseUp(p->mouseX, p->mouseY, e->button);
        break;
    default:
        return 0;
    }
    turnLoopSoon();
    return 1;
}

// Only the sign of deltaY matters: -120 and -4 both inject +3 lines. A purely sideways scroll has
// deltaY 0 and is left to the browser.
int onWheel(int, const EmscriptenWheelEvent* e, void* user) {
    WebPlatform* p = self(user);
    auto stage = p->stage();
    if (!stage || e->deltaY == 0)
        return 0;
    // The page scrolls down for a positive delta; the display tree's delta is positive upwards.
    stage->injectMouseWheel(p->mouseX, p->mouseY, (e->deltaY < 0 ? 1 : -1) * kLinesPerNotch);
    turnLoopSoon();
    return 1;
}

// Injects the key, then perhaps its text, and decides by the return value whether the browser acts
// too. With no field taking text, "a" (keyCode 65) injects key down 65 with character 97, then the
// text "a", and returns 1. With text input active the key down is injected alike, but 0 is
// returned and the text arrives later through typed().
int onKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    WebPlatform* p = self(user);
    auto stage = p->stage();
    if (!stage)
        return 0;
    const std::string key = e->key;
    const std::uint32_t code = keyCodeFor(e->keyCode);
    const bool shortcut = e->ctrlKey || e->metaKey;
    // Copy and paste go through the page's own events (WebPlatform::pasted, copied); the key of
    // a paste reaches the stage with the pasted text.
    if (shortcut && code == 'V')
        return 0;
    // Code 0, for instance from keyCode 229 while an input method is at work, injects no key
    // event.
    if (code != 0) {
        const std::uint32_t ch = charCodeFor(key, e->keyCode);
        if (type == EMSCRIPTEN_EVENT_KEYDOWN)
            stage->injectKeyDown(code, ch, modifiersOf(*e));
        else
            stage->injectKeyUp(code, ch, modifiersOf(*e));
    }
    // While a field takes text the text area types it (its input event), so the key's default
    // must stay; the text area holds the focus then, even after a click elsewhere on the page.
    const std::string text = typedText(key, e->ctrlKey, e->altKey, e->metaKey);
    // Read after the injection above, so that text input started or ended by this very key already
    // counts.
    const bool areaTypes = p->textInputActive();
    if (areaTypes && type == EMSCRIPTEN_EVENT_KEYDOWN && !textAreaFocused())
        showTextArea(p->canvas(), p->textInputRect());
    // Skipped while the text area types, or the character would arrive twice: here and through
    // typed().
    if (type == EMSCRIPTEN_EVENT_KEYDOWN && !areaTypes && !text.empty())
        stage->injectTextInput(text);
    turnLoopSoon();
    if (areaTypes && !text.empty())
        return 0;
    // Copy and cut are the page's to carry out with what the stage put on the clipboard.
    if (shortcut && (code == 'C' || code == 'X'))
        return 0;
    // Keys that would move the page or its focus are the game's.
    return code != 0 ? 1 : 0;
}

void frame(void*) {
    turnLoopNow();
}

const char* cssCursor(SystemCursor c) {
    switch (c) {
    case SystemCursor::Hand:
        return "pointer";
    case SystemCursor::IBeam:
        return "text";
    case SystemCursor::Move:
        return "move";
    case SystemCursor::Wait:
        return "wait";
    case SystemCursor::Arrow:
        break;
    }
    return "default";
}

} // namespace

std::shared_ptr<WebPlatform> WebPlatform::open(const std::string& canvasSelector) {
    auto p = std::make_shared<WebPlatform>(canvasSelector);
    Platform::install(p);
    thePage = p;
    const char* c = p->canvas_.c_str();
    // The callbacks get a bare pointer, which does not keep the platform alive; the destructor has
    // to unregister them.
    void* user = p.get();
    emscripten_set_mousedown_callback(c, user, 1, &onMouse);
    emscripten_set_mouseup_callback(c, user, 1, &onMouse);
    emscripten_set_mousemove_callback(c, user, 1, &onMouse);
    emscripten_set_mouseleave_callback(c, user, 1, &onMouse);
    emscripten_set_wheel_callback(c, user, 1, &onWheel);
    // Keys are taken from the window, as a canvas without focus gets none. The 1 asks for the
    // capture phase, ahead of listeners on the elements inside.
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, user, 1, &onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, user, 1, &onKey);
    varnok_web_listen_clipboard();
    installTextArea();
    return p;
}

WebPlatform::WebPlatform(std::string canvasSelector) : canvas_(std::move(canvasSelector)) {}

WebPlatform::~WebPlatform() {
    const char* c = canvas_.c_str();
    // A null callback removes the listener, which would otherwise be called with a dangling
    // pointer.
    emscripten_set_mousedown_callback(c, nullptr, 1, nullptr);
    emscripten_set_mouseup_callback(c, nullptr, 1, nullptr);
    emscripten_set_mousemove_callback(c, nullptr, 1, nullptr);
    emscripten_set_mouseleave_callback(c, nullptr, 1, nullptr);
    emscripten_set_wheel_callback(c, nullptr, 1, nullptr);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, nullptr);
}

// A null stage detaches: later input is dropped and the canvas keeps its size.
void WebPlatform::attach(const std::shared_ptr<Stage>& stage) {
    stage_ = stage;
    if (stage)
        varnok_web_size_canvas(canvas_.c_str(), stage->stageWidth(), stage->stageHeight());
}

void WebPlatform::run(Loop&) {
    // The first 0 paces the calls by animation frames. The second makes this return at once, so
    // run() comes back while the turns go on, and whatever they use must outlive the caller's
    // scope.
    emscripten_set_main_loop_arg(&frame, nullptr, 0, 0);
}

void WebPlatform::pasted(const std::string& utf8) {
    // Calls the base class directly: the override below would also set copied_, and pasted text
    // would be offered as the stage's own copy.
    Platform::setClipboardText(utf8);
    if (auto stage = stage_.lock()) {
        KeyModifiers ctrl;
        ctrl.ctrl = true;
        // Replays the Ctrl+V that onKey held back, now that the clipboard holds the new text for a
        // field to read.
        stage->injectKeyDown('V', 'v', ctrl);
        stage->injectKeyUp('V', 'v', ctrl);
    }
    turnLoopSoon();
}

void WebPlatform::startTextInput(const Rectangle& caretRect) {
    Platform::startTextInput(caretRect);
    showTextArea(canvas_, caretRect);
}

void WebPlatform::stopTextInput() {
    Platform::stopTextInput();
    hideTextArea(canvas_);
}

void WebPlatform::composing(const std::string& utf8, int cursor) {
    if (auto stage = stage_.lock())
        stage->injectTextEditing(utf8, cursor, 0);
    turnLoopSoon();
}

void WebPlatform::typed(const std::string& utf8) {
    if (auto stage = stage_.lock())
        stage->injectTextInput(utf8);
    turnLoopSoon();
}

void WebPlatform::committed(const std::string& utf8) {
    if (auto stage = stage_.lock()) {
        // Clears the unfinished text of the composition first, so that it does not stay beside the
        // final text.
        stage->injectTextEditing("", 0, 0);
        stage->injectTextInput(utf8);
    }
    turnLoopSoon();
}

void WebPlatform::setClipboardText(const std::string& utf8) {
    Platform::setClipboardText(utf8);
    // Kept for the browser's copy or cut event, which follows the key and carries the text to the
    // system clipboard.
    copied_ = utf8;
}

void WebPlatform::showCursor(bool visible) {
    Platform::showCursor(visible);
    applyCursor();
}

void WebPlatform::setSystemCursor(SystemCursor c) {
    Platform::setSystemCursor(c);
    applyCursor();
}

// Both setters store their state in the base class before coming here, so a shape chosen while the
// cursor is hidden appears once it is shown again.
void WebPlatform::applyCursor() {
    varnok_web_cursor(canvas_.c_str(), cursorVisible() ? cssCursor(systemCursor()) : "none");
}

void WebPlatform::setTitle(const std::string& title) {
    varnok_web_title(title.c_str());
}

void WebPlatform::present(const BitmapData& frame, const std::vector<Rectangle>& rects) {
    if (frame.disposed())
        return;
    const std::uint32_t* src = frame.data();
    const int stride = frame.stride();
    const Rectangle whole{0, 0, double(frame.width()), double(frame.height())};
    for (const auto& rect : rects) {
        // Clipped to the frame, so that the reads below stay inside its pixels: x -5 with width 20
        // becomes x 0 with width 15.
        Rectangle c = rect.pixelAligned().intersection(whole);
        if (c.isEmpty())
            continue;
        const int x0 = static_cast<int>(c.x), y0 = static_cast<int>(c.y);
        const int w = static_cast<int>(c.width), h = static_cast<int>(c.height);
        // One buffer is reused for all rectangles, packed without gaps between rows as ImageData
        // expects: 40 x 10 pixels take 1600 bytes.
        rgba_.resize(static_cast<std::size_t>(w) * h * 4);
        unsigned char* out = rgba_.data();
        // The back buffer is opaque: premultiplied ARGB32 is plain xRGB there.
        for (int y = 0; y < h; ++y) {
            // The stride counts 32-bit words, not bytes, since src points to words.
            const std::uint32_t* row = src + static_cast<std::ptrdiff_t>(y0 + y) * stride + x0;
            for (int x = 0; x < w; ++x, out += 4) {
                const std::uint32_t p = row[x];
                // Canvas bytes run R, G, B, A: 0xFF336699 becomes 51, 102, 153, 255.
                out[0] = static_cast<unsigned char>(p >> 16);
                out[1] = static_cast<unsigned char>(p >> 8);
                out[2] = static_cast<unsigned char>(p);
                out[3] = 255;
            }
        }
        varnok_web_put(canvas_.c_str(), rgba_.data(), x0, y0, w, h);
    }
}

} // namespace engine::web
