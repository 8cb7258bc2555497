/*
 * Turns the browser's text input into calls to the stage through one invisible textarea. Its
 * listeners share the `composing` flag: while it is set the text goes to varnok_web_composing and
 * stays in the area, otherwise input is sent as typed and the area is emptied. Showing the area
 * moves it to the caret and focuses it, and hiding it blurs it, which drops an unfinished
 * composition.
 */
#include "engine/platform/web/WebTextArea.h"

#include <emscripten.h>
#include <emscripten/em_js.h>

// The text area and its listeners. What it holds is emptied after every commit, so that during a
// composition its value is the composition alone. The composition's cursor goes in characters
// (code points), as the stage counts them.
EM_JS(void, varnok_web_text_area_install, (), {
    if (document.getElementById("varnok-text"))
        return;
    var ta = document.createElement("textarea");
    ta.id = "varnok-text";
    ta.tabIndex = -1;
    ta.spellcheck = false;
    ta.setAttribute("autocomplete", "off");
    ta.setAttribute("autocorrect", "off");
    ta.setAttribute("autocapitalize", "off");
    ta.setAttribute("aria-hidden", "true");
    ta.style.cssText = "position:absolute;left:0;top:0;width:2px;height:16px;margin:0;padding:0;" +
                       "border:0;outline:none;resize:none;overflow:hidden;white-space:nowrap;" +
                       "opacity:0;color:transparent;background:transparent;" +
                       "caret-color:transparent;pointer-events:none;font-size:14px;";
    document.body.appendChild(ta);
    var composing = false;
    function send(fn, text, cursor) {
        // lengthBytesUTF8 leaves out the terminating zero, hence the extra byte. The copy is freed
        // as soon as `fn` returns or throws, so the receiver must not keep the pointer.
        var size = lengthBytesUTF8(text) + 1;
        var ptr = _malloc(size);
        stringToUTF8(text, ptr, size);
        try {
            fn(ptr, cursor);
        } finally {
            _free(ptr);
        }
    }
    function characters(text) {
        // Array.from splits by code point, so an emoji stored as two UTF-16 units counts as one
        // character, where `length` would give 2.
        return Array.from(text).length;
    }
    ta.addEventListener(
        "compositionstart", function(e) { composing = true; });
    ta.addEventListener(
        "compositionupdate", function(e) {
            // The cursor is taken to be at the end here; an input event during the composition
            // sends the text again with the real caret.
            var text = e.data || "";
            send(_varnok_web_composing, text, characters(text));
        });
    ta.addEventListener(
        "input", function(e) {
            if (composing || e.isComposing) {
                // The text area's own caret inside the composition, where the input method put it.
                var text = ta.value;
                // selectionEnd counts UTF-16 units, so the text before it is cut out and counted
                // again: after one two-unit emoji it is 2, and the cursor sent is 1.
                send(_varnok_web_composing, text, characters(text.substring(0, ta.selectionEnd)));
                return;
            }
            // Emptied before sending, so the next input event holds only new text. An input that
            // leaves the area empty sends nothing.
            var typed = ta.value;
            ta.value = "";
            if (typed)
                send(_varnok_web_typed, typed, 0);
        });
    ta.addEventListener(
        "compositionend", function(e) {
            // The blur listener clears `composing`, so a compositionend that comes after it
            // commits nothing.
            var was = composing;
            composing = false;
            ta.value = "";
            // A composition ended by taking the focus away (the field lost it) was dropped there.
            if (was && document.activeElement == ta)
                send(_varnok_web_committed, e.data || "", 0);
        });
    ta.addEventListener(
        "blur", function(e) {
            composing = false;
            ta.value = "";
        });
});

// Scales canvas pixels to page pixels: a canvas 800 wide shown 400 wide gives sx = 0.5, so a caret
// at x = 100 lands 50 page pixels into the canvas. The scroll offsets are added because
// getBoundingClientRect is relative to the window. The focus comes last, when the area already
// stands at the caret.
EM_JS(void, varnok_web_text_area_show,
      (const char* selector, double x, double y, double w, double h), {
          var ta = document.getElementById("varnok-text");
          var c = document.querySelector(UTF8ToString(selector));
          if (!ta || !c)
              return;
          var r = c.getBoundingClientRect();
          var sx = c.width ? r.width / c.width : 1;
          var sy = c.height ? r.height / c.height : 1;
          var height = Math.max(1, h * sy);
          ta.style.left = (window.scrollX + r.left + c.clientLeft + x * sx) + "px";
          ta.style.top = (window.scrollY + r.top + c.clientTop + y * sy) + "px";
          ta.style.width = Math.max(2, w * sx) + "px";
          ta.style.height = height + "px";
          ta.style.fontSize = height + "px";
          ta.style.lineHeight = height + "px";
          if (document.activeElement != ta)
              ta.focus({preventScroll : true});
      });

// Does nothing unless the text area has the focus, so it cannot pull the focus away from another
// element of the page.
EM_JS(void, varnok_web_text_area_hide, (const char* selector), {
    var ta = document.getElementById("varnok-text");
    if (!ta || document.activeElement != ta)
        return;
    ta.blur();
    var c = document.querySelector(UTF8ToString(selector));
    if (c)
        c.focus({preventScroll : true});
});

EM_JS(int, varnok_web_text_area_focused, (),
      { return document.activeElement == document.getElementById("varnok-text") ? 1 : 0; });

namespace engine::web {

void installTextArea() {
    varnok_web_text_area_install();
}

void showTextArea(const std::string& canvasSelector, const Rectangle& caret) {
    varnok_web_text_area_show(canvasSelector.c_str(), caret.x, caret.y, caret.width, caret.height);
}

void hideTextArea(const std::string& canvasSelector) {
    varnok_web_text_area_hide(canvasSelector.c_str());
}

bool textAreaFocused() {
    return varnok_web_text_area_focused() != 0;
}

} // namespace engine::web
