#pragma once
// libcurl, opened when the first HTTP client is made rather than by the loader at start-up.
//
//   auto curl = engine::CurlLibrary::shared();      // opened on the first call, then kept
//   if (!curl->ok()) report(curl->error());          // "libcurl.so.4 cannot be loaded: ..."
//   CURL* e = curl->easy_init();
//
// Linked, libcurl brings two dozen libraries of its own (two TLS stacks, Kerberos, LDAP, SSH,
// IDN) that the loader maps and initialises before main(), although the first screen read from a
// folder makes no HTTP request at all. Opened here, they load with the first transfer. The table
// holds the functions the engine calls, resolved from the library's own symbols, and the
// library's global state is set up once per opened library. A library that cannot be opened or
// lacks one of the functions gives an object whose ok() is false and whose error() names the
// library and what is wrong; nothing of it may then be called.
#include <curl/curl.h>

#include <memory>
#include <string>

namespace engine {

class CurlLibrary {
public:
    // The file asked of the dynamic loader: libcurl's ABI 4, as Debian's libcurl4 installs it.
    static constexpr const char* kDefaultFile = "libcurl.so.4";

    // The library of the process (kDefaultFile), opened on the first call, kept until exit.
    static std::shared_ptr<const CurlLibrary> shared();
    // A library by file name or path (tests use names that do not exist).
    static std::shared_ptr<const CurlLibrary> open(const std::string& file);

    struct Key { // only open() makes one
    private:
        friend class CurlLibrary;
        Key() = default;
    };
    explicit CurlLibrary(Key) {}
    ~CurlLibrary();
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& file() const { return file_; }

    // The functions, named as in curl.h without "curl_"; null unless ok().
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_global_cleanup) global_cleanup = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_header) easy_header = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_setopt) multi_setopt = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_socket_action) multi_socket_action = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_share_init) share_init = nullptr;
    decltype(&::curl_share_cleanup) share_cleanup = nullptr;
    decltype(&::curl_share_setopt) share_setopt = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;

private:
    struct Closer {
        void operator()(void* handle) const;
    };
    std::string file_;
    std::string error_;
    bool initialised_ = false;
    std::unique_ptr<void, Closer> handle_;
};

} // namespace engine
