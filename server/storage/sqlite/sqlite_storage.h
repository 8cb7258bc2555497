#pragma once
// The embedded back end: one SQLite file in WAL mode. Writes take one process-wide mutex and run
// on the main connection, each in its own BEGIN IMMEDIATE transaction; reads borrow read-only
// connections of their own (WAL readers see the last commit beside the writer). A thread copies
// the write-ahead log back into the file (checkpointer.h).
#include "storage/sqlite/checkpointer.h"
#include "storage/sqlite/reader_pool.h"
#include "storage/sqlite/sqlite_connection.h"
#include "storage/sqlite/sqlite_files.h"
#include "storage/storage.h"

#include <memory>
#include <mutex>
#include <string>

namespace server {

class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(std::string path);
    ~SqliteStorage() override;

    Lease acquire(Access access) override;
    void prepare(const std::function<void(SqlConnection&)>& fill) override;
    std::string describe() const override { return "SQLite " + path_; }

private:
    std::string path_;
    DatabaseFile file_; // first, so that it goes after every connection to the file
    SqliteConnection db_;
    std::mutex mutex_;
    ReaderPool readers_;
    std::unique_ptr<Checkpointer> checkpointer_;
};

} // namespace server
