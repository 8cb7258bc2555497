/*
 * Finds where the database lies by default, and ties the files a first start creates to the
 * lifetime of one object.
 */
#include "storage/sqlite/sqlite_files.h"

#include <cstdlib>

namespace server {

std::filesystem::path defaultDatabasePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (xdg && *xdg) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : ".") / ".local" / "share";
    }
    return base / "varnok-server" / "varnok.db";
}

DatabaseFile::DatabaseFile(std::filesystem::path path) : path_(std::move(path)) {
    if (path_.has_parent_path())
        std::filesystem::create_directories(path_.parent_path());
    // Asked before a connection opens the path: once SQLite has created the file, a new database
    // would look like an old one and stay after a failed start.
    fresh_ = !std::filesystem::exists(path_);
}

DatabaseFile::~DatabaseFile() {
    if (!fresh_)
        return;
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(path_.string() + suffix, ec);
}

} // namespace server
