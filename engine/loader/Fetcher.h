#pragma once
// One fetcher for every loader: files and http(s) addresses, delivered on the loop.
//
// A source is a path relative to the base (a folder, or an http(s) URL for the web preloader), an
// absolute http(s) URL, or a file:// URL. Local files are read on a worker thread and handed back
// through Loop::post; HTTP runs on curl's multi interface, driven by the loop. Either way the
// callbacks run on a later turn of the loop, never inside fetch(): progress (loaded and total
// bytes; the total from Content-Length or the file size), then done or error. An error is a
// readable text: "file not found: …", "HTTP 404 for …", "connection refused …".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

struct FetchHandlers {
    std::function<void(std::string bytes)> done;
    std::function<void(std::int64_t loaded, std::int64_t total)> progress;
    std::function<void(const std::string& message)> error;
};

// A fetch in flight. cancel() stops the transfer and every later callback.
class FetchHandle {
public:
    virtual ~FetchHandle() = default;
    virtual void cancel() = 0;
    virtual bool finished() const = 0;
};

// Time limits of the fetcher's HTTP transfers. A file whose data stops arriving (a server that
// accepts the request and never answers) fails after `stallSeconds` without a byte, so the loader
// above it can retry or report it instead of waiting for good.
struct FetchLimits {
    long connectTimeoutMs = 15000;
    long stallSeconds = 30; // at less than one byte per second; 0: no limit
};

class Fetcher {
public:
    // The limits for HTTP fetches started from now on.
    static void setLimits(const FetchLimits& limits);
    static const FetchLimits& limits();

    // The base that relative sources are joined to: a folder or an http(s) URL ("." by default).
    static void setBase(const std::string& base);
    static const std::string& base();
    // The full address of a source: an http(s) URL, a file:// URL, or a local path.
    static std::string resolve(const std::string& src);
    static bool isHttp(const std::string& address);
    // Whether the resolved source is read from the local file system.
    static bool isLocal(const std::string& src) { return !isHttp(resolve(src)); }

    // Starts a fetch. With remoteOnly, anything but an http(s) address fails with an error
    // (addresses that come from the game's records must not reach the local file system).
    static std::shared_ptr<FetchHandle> fetch(const std::string& src, FetchHandlers handlers,
                                              bool remoteOnly = false);
};

} // namespace engine
