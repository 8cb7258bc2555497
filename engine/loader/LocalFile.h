#pragma once
// Reading local files for the fetcher and its cache: only regular files, and never past a bound.
// Internal to the fetcher.
//
// A device ("/dev/zero"), a pipe, a socket or a folder is refused before a byte is read from it
// (and a pipe is opened without waiting for a writer), so a name in a resource list or a planted
// cache file cannot make the client read for ever or block.
#include <cstdint>
#include <string>

namespace engine::detail {

// A regular file open for reading, closed with the object.
class LocalFile {
public:
    // On failure the file is not open and error() says why: "file not found: <path>",
    // "not a file: <path>" or "cannot read <path>: <reason>".
    explicit LocalFile(const std::string& path);
    ~LocalFile();
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    // The size the file had when it was opened.
    std::uint64_t size() const { return size_; }
    // Appends up to n bytes from the current position to `into`; false on a read error (the
    // count appended may then be short). Reaching the end is no error: check what was appended.
    bool read(std::string& into, std::uint64_t n);

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string path_, error_;
};

// The whole of a regular file of at most maxBytes bytes. Otherwise false, with `error`: those of
// LocalFile, or "file larger than <maxBytes> bytes: <path>" (also when it grows while read).
bool readLocalFile(const std::string& path, std::uint64_t maxBytes, std::string& bytes,
                   std::string& error);

} // namespace engine::detail
