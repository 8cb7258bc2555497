#pragma once
// The browser's page (index.html, varnok.js, varnok.wasm, its fonts) served from memory: each
// file is read once, with its entity tag, and again only when its size or time changes; what is
// not compressed already (everything but pictures and sounds) is gzipped then, once, and sent so
// to a browser that accepts it. Thread-safe: the event threads share one.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

// Whether an Accept-Encoding header (null when absent) accepts gzip: "gzip" or "*" listed with a
// weight other than 0.
bool acceptsGzip(const char* acceptEncoding);

// Whether a file of this content type is worth compressing: not pictures, sounds or video, which
// are compressed already.
bool compressibleType(std::string_view contentType);

// The gzip form of bytes (deflate at zlib's default level, no file name or time in its header,
// so the same bytes always give the same form).
std::string gzipBytes(std::string_view bytes);

class PageFiles {
public:
    explicit PageFiles(std::filesystem::path root) : root_(std::move(root)) {}

    struct File {
        std::string body;
        std::string tag; // the body's entity tag
        std::string type;
        std::time_t modified = 0;
        // The gzip form and its own tag; none when the type is compressed already or gzip
        // would not be smaller.
        std::optional<std::string> gzip;
        std::string gzipTag;
    };

    // The file that `relative` names under the root (util/resolve_under.h), or none.
    std::shared_ptr<const File> get(const std::string& relative);

private:
    struct Held {
        std::uintmax_t size = 0;
        std::int64_t mtimeNs = 0;
        std::shared_ptr<const File> file;
    };
    std::filesystem::path root_;
    std::mutex mutex_;
    std::unordered_map<std::string, Held> files_; // by the resolved path
};

} // namespace server
