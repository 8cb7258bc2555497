#pragma once
// The local storage records (engine/storage/LocalStorage) in the browser: their folder is an IDBFS
// mount, kept in the page's IndexedDB between visits. The mount is read in before the game starts
// (so that the remembered user name shows), and every record written is saved back a moment
// later (writes close together go out as one save), or at once when the page is hidden or left.
// A browser without IndexedDB keeps the records for the visit only, and says so in the console.
//
// Module.varnokStorageIdle() tells the page's checks that nothing waits to be saved.
#include <functional>

namespace engine::web {

// Milliseconds between a record's write and the save of the folder.
inline constexpr int kStorageSaveDelayMs = 250;

// Mounts the records' folder, reads in what the page kept, then calls `ready` (once, on a later
// task of the browser, whether the read worked or not). Installs LocalStorage's write hook.
void mountLocalStorage(std::function<void()> ready);

} // namespace engine::web
