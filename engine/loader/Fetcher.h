#pragma once
// One fetcher for every loader: files and http(s) addresses, delivered on the loop.
//
// A source is a path relative to the base (a folder, or an http(s) URL for the web preloader), an
// absolute http(s) URL, or a file:// URL. Local files are read on a worker thread and handed back
// through Loop::post; HTTP runs on curl's multi interface, driven by the loop. Either way the
// callbacks run on a later turn of the loop, never inside fetch(): progress (loaded and total
// bytes; the total from Content-Length or the file size), then done or error. An error is a
// readable text: "file not found: …", "HTTP 404 for …", "connection refused …".
//
// What a base may reach: the files of a web base stay on the web, so from an http(s) base only
// http(s) addresses are fetched, and a file:// source (a resource list served from the web naming
// "file:///etc/hostname") fails with "only http(s) addresses may be fetched: …". A local base may
// name local files. Only regular files are read (never a device, pipe or folder: "not a file: …"),
// and no file past the bound of its kind (FetchLimits), local or remote.
#include "engine/loader/FetchLimits.h"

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

class Fetcher {
public:
    // The limits for fetches started from now on.
    static void setLimits(const FetchLimits& limits);
    static const FetchLimits& limits();

    // The base that relative sources are joined to: a folder or an http(s) URL ("." by default).
    static void setBase(const std::string& base);
    static const std::string& base();
    // The full address of a source: an http(s) URL, a file:// URL, or a local path.
    static std::string resolve(const std::string& src);
    static bool isHttp(const std::string& address);
    // Whether the source is read from the local file system (never from an http(s) base).
    static bool isLocal(const std::string& src) { return !isHttp(base()) && !isHttp(resolve(src)); }

    // Starts a fetch. With remoteOnly, or from an http(s) base, anything but an http(s) address
    // fails with an error (addresses that come from the game's records, and the resources of a
    // web base, must not reach the local file system).
    static std::shared_ptr<FetchHandle> fetch(const std::string& src, FetchHandlers handlers,
                                              bool remoteOnly = false);
};

} // namespace engine
