// The game in a web page: the web preloader (myapp::Loading) on the browser backend. The page
// (web/index.html) gives the canvas "#stage"; the resources are those the same server hands the
// desktop launcher under /client/, next to the page's /play/ (the page's Module.varnokBase names
// another folder).
#include "common/center/SoundSettings.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Clip.h"
#include "engine/display/DisplayContainer.h"
#include "engine/display/Stage.h"
#include "engine/loader/Fetcher.h"
#include "engine/platform/web/WebPlatform.h"
#include "engine/platform/web/WebStorage.h"
#include "engine/text/TextField.h"
#include "engine/util/Utf8.h"
#include "myapp/Loading.h"

#include <emscripten.h>
#include <emscripten/em_js.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The resource folder's address: the page's Module.varnokBase, else /client/ beside /play/.
EM_JS(char*, varnok_web_base, (), {
    var base =
        (typeof Module != "undefined" && Module.varnokBase) ? Module.varnokBase : "../client/";
    var url = new URL(base, location.href).href;
    var size = lengthBytesUTF8(url) + 1;
    var ptr = _malloc(size);
    stringToUTF8(url, ptr, size);
    return ptr;
});

// What the page shows when the boot fails (its "#status" line), and the console.
EM_JS(void, varnok_web_status, (const char* text), {
    var s = document.getElementById("status");
    if (s) {
        s.textContent = UTF8ToString(text);
        s.className = "failed";
    }
});

namespace {

// Whether a step of a path names the object: its name, or the skin symbol it was made from
// ("skin.fight.Fight"), which tells apart the parts of the same name of two panels.
bool named(const engine::DisplayObject& o, std::string_view name) {
    if (o.name() == name)
        return true;
    const auto* clip = dynamic_cast<const engine::Clip*>(&o);
    return clip && !name.empty() && clip->symbolName() == name;
}

// The first display object on the stage named by a path ("char_7/bitmap": a "bitmap" inside a
// "char_7") that shows: it and every container above it visible and not fully transparent. With
// `anyway`, the first one on the stage, shown or not (a panel still fading in, or out).
const engine::DisplayObject* findShown(const engine::DisplayObject& o, std::string_view path,
                                       bool anyway = false) {
    if (!anyway && (!o.visible() || o.alpha() <= 0))
        return nullptr;
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
    if (named(o, first)) {
        if (rest.empty())
            return &o;
        if (const auto* c = dynamic_cast<const engine::DisplayContainer*>(&o))
            for (int i = 0; i < c->numChildren(); ++i)
                if (const auto* found = findShown(*c->getChildAt(i), rest, anyway))
                    return found;
    }
    if (const auto* c = dynamic_cast<const engine::DisplayContainer*>(&o))
        for (int i = 0; i < c->numChildren(); ++i)
            if (const auto* found = findShown(*c->getChildAt(i), path, anyway))
                return found;
    return nullptr;
}

// Whether the mouse can reach it: the object that takes its clicks (itself, or the highest
// container above it that keeps the mouse from its children, as a button does) takes the mouse.
// A panel fading in takes none.
bool takesInput(const engine::DisplayObject& o) {
    const engine::DisplayObject* target = &o;
    for (const engine::DisplayContainer* up = o.parent(); up; up = up->parent())
        if (!up->mouseChildren())
            target = up;
    const auto* i = dynamic_cast<const engine::InteractiveObject*>(target);
    return !i || i->mouseEnabled();
}

// The page's run: everything lives as long as the page.
struct Page {
    std::unique_ptr<engine::Loop> loop;
    std::shared_ptr<engine::web::WebPlatform> platform;
    std::shared_ptr<engine::Stage> stage;
    std::shared_ptr<myapp::Launcher> launcher;
};

Page& page() {
    static Page p;
    return p;
}

std::string base() {
    char* raw = varnok_web_base();
    std::string b = raw ? raw : "";
    std::free(raw);
    return b;
}

} // namespace

extern "C" {

// For the page and its checks, all read-only: Module.varnokShown(path), Module.varnokOnStage(path),
// Module.varnokTakesInput(path), Module.varnokBounds(path), Module.varnokText(path) (a text field's
// text, or every one's below it, one a line) and Module.varnokFrames() (below).
EMSCRIPTEN_KEEPALIVE int varnok_web_shown(const char* path, int anyway) {
    const auto& stage = page().stage;
    return stage && path && findShown(*stage, path, anyway != 0) ? 1 : 0;
}

// Whether what varnok_web_shown finds takes the mouse (takesInput).
EMSCRIPTEN_KEEPALIVE int varnok_web_takes_input(const char* path) {
    const auto& stage = page().stage;
    const engine::DisplayObject* o = stage && path ? findShown(*stage, path) : nullptr;
    return o && takesInput(*o) ? 1 : 0;
}

// The stage bounds of what varnok_web_shown finds, into out[4] (x, y, width, height); 0 when
// nothing of that path shows.
EMSCRIPTEN_KEEPALIVE int varnok_web_bounds(const char* path, double* out) {
    const auto& stage = page().stage;
    const engine::DisplayObject* o = stage && path ? findShown(*stage, path) : nullptr;
    if (!o || !out)
        return 0;
    const engine::Rectangle r = o->getBounds(nullptr);
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.width;
    out[3] = r.height;
    return 1;
}

// The text of what varnok_web_shown finds: a text field's, or that of every text field below it
// joined by line breaks (malloc'ed; the caller frees it); none when nothing of that path shows.
EMSCRIPTEN_KEEPALIVE char* varnok_web_text(const char* path) {
    const auto& stage = page().stage;
    const engine::DisplayObject* o = stage && path ? findShown(*stage, path) : nullptr;
    if (!o)
        return nullptr;
    std::string text;
    std::function<void(const engine::DisplayObject&)> gather = [&](const engine::DisplayObject& d) {
        if (const auto* f = dynamic_cast<const engine::TextField*>(&d))
            text += (text.empty() ? "" : "\n") + f->text();
        if (const auto* c = dynamic_cast<const engine::DisplayContainer*>(&d))
            for (int i = 0; i < c->numChildren(); ++i)
                gather(*c->getChildAt(i));
    };
    gather(*o);
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// The frames the loop has run since the start (a measure's count of frames).
EMSCRIPTEN_KEEPALIVE double varnok_web_frames() {
    const auto& loop = page().loop;
    return loop ? static_cast<double>(loop->frameCount()) : 0;
}

// What the text field of that path (as varnok_web_shown finds it) holds, as JSON: its text (a
// password as the stars it shows), the input method's composition and whether it has the focus;
// "null" when no text field of that path shows. Read-only: the checks read what typing did.
EMSCRIPTEN_KEEPALIVE const char* varnok_web_field(const char* path) {
    static std::string out;
    const auto& stage = page().stage;
    const auto* f =
        dynamic_cast<const engine::TextField*>(stage && path ? findShown(*stage, path) : nullptr);
    if (!f) {
        out = "null";
        return out.c_str();
    }
    const std::string text = f->text();
    nlohmann::json j = {
        {"text", f->displayAsPassword() ? std::string(engine::utf8::length(text), '*') : text},
        {"composition", f->composition()},
        {"focused", stage->focus().get() == f}};
    out = j.dump();
    return out.c_str();
}

} // extern "C"

EM_JS(void, varnok_web_expose, (), {
    function withPath(path, use) {
        var size = lengthBytesUTF8(path) + 1;
        var ptr = _malloc(size);
        stringToUTF8(path, ptr, size);
        try {
            return use(ptr);
        } finally {
            _free(ptr);
        }
    }
    Module.varnokShown = function(path) {
        return withPath(
            path, function(ptr) { return !!_varnok_web_shown(ptr, 0); });
    };
    // On the stage at all, shown or not.
    Module.varnokOnStage = function(path) {
        return withPath(
            path, function(ptr) { return !!_varnok_web_shown(ptr, 1); });
    };
    // Shown, and the mouse reaches it (not a panel still fading in).
    Module.varnokTakesInput = function(path) {
        return withPath(
            path, function(ptr) { return !!_varnok_web_takes_input(ptr); });
    };
    // The frames the loop has run.
    Module.varnokFrames = function() {
        return _varnok_web_frames();
    };
    // {text, composition, focused} of a text field, or null.
    Module.varnokField = function(path) {
        return withPath(
            path, function(ptr) { return JSON.parse(UTF8ToString(_varnok_web_field(ptr))); });
    };
    // {x, y, width, height} in the stage's pixels (the canvas's own), or null.
    Module.varnokBounds = function(path) {
        return withPath(
            path, function(ptr) {
                var out = _malloc(32);
                try {
                    if (!_varnok_web_bounds(ptr, out))
                        return null;
                    var d = HEAPF64.subarray(out >> 3, (out >> 3) + 4);
                    return {x : d[0], y : d[1], width : d[2], height : d[3]};
                } finally {
                    _free(out);
                }
            });
    };
    // The text it shows (a text field's, or every one's below it, one a line), or null.
    Module.varnokText = function(path) {
        return withPath(
            path, function(ptr) {
                var out = _varnok_web_text(ptr);
                if (!out)
                    return null;
                try {
                    return UTF8ToString(out);
                } finally {
                    _free(out);
                }
            });
    };
});

namespace {

// The game's start, once the local storage is read in (the remembered name, the volume).
void start() {
    Page& p = page();
    engine::Fetcher::setBase(base());
    p.loop = std::make_unique<engine::Loop>();
    // No threads in the page: offloaded work (decoding) runs in place, on the loop's turn.
    p.loop->setWorkers(0);
    p.platform = engine::web::WebPlatform::open("#stage");
    // The web preloader's stage: 900 x 600 at 30 fps on 0xaaaaaa.
    p.stage = engine::make<engine::Stage>(900, 600);
    p.stage->setFrameRate(30);
    p.stage->setColor(0xaaaaaa);
    common::SoundSettings::load();
    common::SoundSettings::installKeys(p.stage);
    p.launcher = engine::make<myapp::Loading>();
    p.launcher->onFailure = [](const std::string& m) {
        std::fprintf(stderr, "varnok: %s\n", m.c_str());
        varnok_web_status(("The game could not start: " + m).c_str());
    };
    p.platform->attach(p.stage);
    p.stage->addChild(p.launcher);
    varnok_web_expose();
    p.platform->run(*p.loop);
}

} // namespace

int main() {
    // The log's notes are news only when asked for, as on the desktop.
    engine::setLogSink([](engine::LogLevel level, std::string_view message) {
        if (level == engine::LogLevel::Info)
            return;
        const char* name = level == engine::LogLevel::Debug     ? "debug"
                           : level == engine::LogLevel::Warning ? "warning"
                                                                : "error";
        std::fprintf(stderr, "[%s] %.*s\n", name, static_cast<int>(message.size()), message.data());
    });
    engine::web::mountLocalStorage(&start);
    return 0;
}
