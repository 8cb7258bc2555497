#pragma once
// The files of a SQLite world: where it lies by default, and the folder and files a first start
// makes (the database and SQLite's -wal, -shm and -journal beside it).
#include <filesystem>

namespace server {

// $XDG_DATA_HOME/varnok-server/varnok.db, or ~/.local/share/varnok-server/varnok.db.
std::filesystem::path defaultDatabasePath();

// The database file of a start. Made from nothing (its folder too when missing), it is removed
// again with its companions unless the start finished preparing it (`keep`): a start that fails
// (a full disk, a missing table) does not leave an empty file that the next start would take for
// a database. A file that was there already is never removed.
class DatabaseFile {
public:
    explicit DatabaseFile(std::filesystem::path path);
    ~DatabaseFile();
    DatabaseFile(const DatabaseFile&) = delete;
    DatabaseFile& operator=(const DatabaseFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void keep() { fresh_ = false; }

private:
    std::filesystem::path path_;
    bool fresh_ = false;
};

} // namespace server
