/*
 * Links record writes to the browser's IndexedDB and reports when the first read is over.
 * mountLocalStorage parks the callback, installs the write hook and then starts the mount, whose
 * end calls varnok_web_storage_ready. From then on a write goes from the hook to a timer, and from
 * the timer to save(), which runs one FS.syncfs at a time.
 */
#include "engine/platform/web/WebStorage.h"

#include "engine/storage/LocalStorage.h"

#include <emscripten.h>
#include <emscripten/em_js.h>

#include <string>
#include <utility>

namespace {
std::function<void()>& whenReady() {
    static std::function<void()> f;
    return f;
}
} // namespace

extern "C" {
// The mount's first read is over (the page's records are in the folder, or none could be read).
EMSCRIPTEN_KEEPALIVE void varnok_web_storage_ready() {
    // The slot is emptied before the call, so the callback runs once and may itself park a new
    // one.
    auto ready = std::move(whenReady());
    whenReady() = nullptr;
    if (ready)
        ready();
}
} // extern "C"

EM_JS(void, varnok_web_storage_mount, (const char* folder, int saveDelayMs), {
    var dir = UTF8ToString(folder);
    // One save at a time: a write during a save asks for one more after it.
    var state = {timer : 0, busy : false, again : false};
    function save() {
        // A save that starts early takes over the waiting timer's work; left running, the timer
        // would save the same writes again.
        if (state.timer) {
            clearTimeout(state.timer);
            state.timer = 0;
        }
        if (state.busy) {
            state.again = true;
            return;
        }
        state.busy = true;
        FS.syncfs(
            false, function(err) {
                state.busy = false;
                if (err)
                    console.warn("varnok: the local storage could not be saved: " + err);
                if (state.again) {
                    state.again = false;
                    save();
                }
            });
    }
    Module.varnokStorageWritten = function() {
        // A running timer is not restarted: writes at 0, 100 and 200 ms all go out at 250 ms, and
        // steady writing cannot put the save off.
        if (!state.timer)
            state.timer = setTimeout(save, saveDelayMs);
    };
    Module.varnokStorageIdle = function() {
        return !state.timer && !state.busy && !state.again;
    };
    function saveNow() {
        // Without a timer there is nothing to hurry: earlier writes are in the running save or
        // marked by `again`.
        if (state.timer)
            save();
    }
    document.addEventListener(
        "visibilitychange", function() {
            if (document.visibilityState == "hidden")
                saveNow();
        });
    window.addEventListener("pagehide", saveNow);
    try {
        FS.mkdirTree(dir);
        FS.mount(IDBFS, {}, dir);
    } catch (e) {
        console.warn("varnok: no lasting local storage (" + e + "); it lasts for this visit only");
        // Called through a timer so that `ready` still comes after mountLocalStorage has returned.
        setTimeout(_varnok_web_storage_ready, 0);
        return;
    }
    FS.syncfs(
        true, function(err) {
            if (err)
                console.warn("varnok: the local storage could not be read (" + err +
                             "); it starts empty");
            _varnok_web_storage_ready();
        });
});

EM_JS(void, varnok_web_storage_written, (), {
    if (Module.varnokStorageWritten)
        Module.varnokStorageWritten();
});

namespace engine::web {

void mountLocalStorage(std::function<void()> ready) {
    whenReady() = std::move(ready);
    LocalStorage::setWriteHook([](const std::string&) { varnok_web_storage_written(); });
    varnok_web_storage_mount(LocalStorage::directory().string().c_str(), kStorageSaveDelayMs);
}

} // namespace engine::web
