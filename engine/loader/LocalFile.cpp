#include "engine/loader/LocalFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine::detail {

LocalFile::LocalFile(const std::string& path) : path_(path) {
    auto failed = [&](int err) {
        error_ = (err == ENOENT || err == ENOTDIR)
                     ? "file not found: " + path
                     : "cannot read " + path + ": " + std::strerror(err);
    };
    // What the name stands for is looked at before it is opened, so a device is never opened;
    // and again once open, in case the name was changed in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        failed(errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        error_ = "not a file: " + path;
        return;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        failed(errno);
        return;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error_ = "not a file: " + path;
        return;
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
}

LocalFile::~LocalFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool LocalFile::read(std::string& into, std::uint64_t n) {
    if (fd_ < 0)
        return false;
    constexpr std::uint64_t kChunk = 1 << 16;
    while (n > 0) {
        const std::size_t at = into.size();
        // Into the room the string already has, so a string reserved for the file's size (and
        // one byte to see the end) is never grown.
        const std::uint64_t room = into.capacity() - at;
        const auto step = static_cast<std::size_t>(std::min(n, room > 0 ? room : kChunk));
        into.resize(at + step);
        ssize_t got = ::read(fd_, into.data() + at, step);
        if (got < 0 && errno == EINTR) {
            into.resize(at);
            continue;
        }
        into.resize(at + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0) {
            error_ = "cannot read " + path_ + ": " + std::strerror(errno);
            return false;
        }
        if (got == 0)
            break; // the end
        n -= static_cast<std::uint64_t>(got);
    }
    return true;
}

bool readLocalFile(const std::string& path, std::uint64_t maxBytes, std::string& bytes,
                   std::string& error) {
    bytes.clear();
    LocalFile file(path);
    if (!file.isOpen()) {
        error = file.error();
        return false;
    }
    const std::string tooLarge = "file larger than " + std::to_string(maxBytes) + " bytes: " + path;
    if (file.size() > maxBytes) {
        error = tooLarge;
        return false;
    }
    bytes.reserve(static_cast<std::size_t>(file.size()) + 1);
    // One byte past the bound tells a file that grew past it since it was opened.
    if (!file.read(bytes, maxBytes + 1)) {
        error = file.error();
        std::string().swap(bytes);
        return false;
    }
    if (bytes.size() > maxBytes) {
        error = tooLarge;
        std::string().swap(bytes);
        return false;
    }
    return true;
}

} // namespace engine::detail
