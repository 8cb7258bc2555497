#pragma once
// The fetcher's keeping of files fetched over HTTP, so that a later start asks the server only
// whether they changed (If-None-Match / If-Modified-Since) and takes a 304 for the bytes it holds.
//
// One file per address in the folder, named after a hash of the address: a short header (the
// address, the server's ETag and Last-Modified, the body's size and checksum) and the body.
// A file is checked before anything is taken from it: a header past FetchLimits::cacheHeaderBytes,
// a body of another size than the header names (shorter or longer) or past the bound of the
// address's kind, a checksum that does not match, another address, or a tag that could not be
// sent back as a header (a control character, such as a bare CR) make it damaged. Nothing is
// allocated for a size before it is held against the file. A damaged file is treated as absent
// and removed, so it is fetched again (without conditions) instead of costing every start. Writing
// goes through a temporary file and a rename; a folder that cannot be made or written, or a full
// disk, only means nothing is kept: the caller never sees an error.
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

struct CachedFile {
    std::string body;
    std::string etag;         // empty when the server sent none
    std::string lastModified; // the server's text, empty when it sent none
};

class FetchCache {
public:
    // The folder to keep files in; an empty path switches keeping off (the default).
    static void setFolder(const std::filesystem::path& folder);
    static const std::filesystem::path& folder();
    static bool enabled() { return !folder().empty(); }
    // ${XDG_CACHE_HOME:-~/.cache}/varnok; empty when neither is set.
    static std::filesystem::path defaultFolder();

    // What is kept for the address, checked; none when nothing (intact) is kept.
    static std::optional<CachedFile> read(const std::string& url);
    // Keeps the file for the address (needs an ETag or a Last-Modified); false when it could
    // not be written, which is no error.
    static bool write(const std::string& url, const CachedFile& file);

    // The file that keeps an address (tests).
    static std::filesystem::path pathFor(const std::string& url);
    // The checksum kept with a body: FNV-1a, 64 bits, as 16 hex digits.
    static std::string checksum(const std::string& bytes);
};

} // namespace engine
