/*
 * Loads libcurl at run time and fills a table of function pointers from it. open() works in
 * stages: map the file, resolve the names, initialise curl's global state. A stage that fails puts
 * its reason in error_ and returns the object as it stands, so callers get an object either way
 * and ask it whether it is usable. shared() keeps one such object for the process.
 */
#include "engine/net/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <type_traits>

namespace engine {

void CurlLibrary::Closer::operator()(void* handle) const {
    if (handle)
        ::dlclose(handle);
}

// The body runs before handle_ is destroyed, so the cleanup function is still mapped when it is
// called.
CurlLibrary::~CurlLibrary() {
    if (initialised_)
        global_cleanup();
}

std::shared_ptr<const CurlLibrary> CurlLibrary::shared() {
    static std::once_flag once;
    static std::shared_ptr<const CurlLibrary> library;
    // Threads that arrive together wait for one open(). A failed result is kept as well, so a
    // missing library is not tried again.
    std::call_once(once, [] { library = open(kDefaultFile); });
    return library;
}

std::shared_ptr<const CurlLibrary> CurlLibrary::open(const std::string& file) {
    auto lib = std::make_shared<CurlLibrary>(Key{});
    lib->file_ = file;
    ::dlerror();
    // Never unmapped, even when the last client goes: threads libcurl started (its resolver's)
    // may still stand in its code while the process ends, and the leak checker's pass over
    // every thread at exit crashed on them.
    lib->handle_.reset(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (!lib->handle_) {
        const char* why = ::dlerror();
        lib->error_ = file + " cannot be loaded: " + (why ? why : "unknown reason");
        return lib;
    }
    std::string missing;
    // Collects the missing names instead of stopping at the first: two absent ones read
    // "curl_easy_header, curl_share_init" in a single error.
    auto resolve = [&](auto& fn, const char* name) {
        void* symbol = ::dlsym(lib->handle_.get(), name);
        if (!symbol) {
            missing += missing.empty() ? name : std::string(", ") + name;
            return;
        }
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(symbol);
    };
    resolve(lib->global_init, "curl_global_init");
    resolve(lib->global_cleanup, "curl_global_cleanup");
    resolve(lib->easy_init, "curl_easy_init");
    resolve(lib->easy_cleanup, "curl_easy_cleanup");
    resolve(lib->easy_setopt, "curl_easy_setopt");
    resolve(lib->easy_getinfo, "curl_easy_getinfo");
    resolve(lib->easy_strerror, "curl_easy_strerror");
    resolve(lib->easy_header, "curl_easy_header");
    resolve(lib->multi_init, "curl_multi_init");
    resolve(lib->multi_cleanup, "curl_multi_cleanup");
    resolve(lib->multi_setopt, "curl_multi_setopt");
    resolve(lib->multi_add_handle, "curl_multi_add_handle");
    resolve(lib->multi_remove_handle, "curl_multi_remove_handle");
    resolve(lib->multi_socket_action, "curl_multi_socket_action");
    resolve(lib->multi_info_read, "curl_multi_info_read");
    resolve(lib->share_init, "curl_share_init");
    resolve(lib->share_cleanup, "curl_share_cleanup");
    resolve(lib->share_setopt, "curl_share_setopt");
    resolve(lib->slist_append, "curl_slist_append");
    resolve(lib->slist_free_all, "curl_slist_free_all");
    if (!missing.empty()) {
        lib->error_ = file + " lacks functions the game needs (" + missing +
                      "); a libcurl of 7.84 or later is needed";
        return lib;
    }
    // Has to come before the other curl calls. initialised_ is set only once it succeeds, which
    // keeps the destructor's cleanup paired with it.
    if (lib->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        lib->error_ = file + " could not be initialised";
        return lib;
    }
    lib->initialised_ = true;
    return lib;
}

} // namespace engine
