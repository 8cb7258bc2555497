#pragma once
// The embedded back end: one SQLite file in WAL mode. Writes take one process-wide mutex and run
// on the main connection, each in its own BEGIN IMMEDIATE transaction; reads borrow read-only
// connections of their own (WAL readers see the last commit beside the writer). A thread copies
// the write-ahead log back into the file (db/checkpointer.h).
#include "db/checkpointer.h"
#include "db/database.h"
#include "game/reader_pool.h"
#include "game/storage.h"

#include <memory>
#include <mutex>
#include <string>

namespace server {

class SqliteStorage final : public Storage {
public:
    explicit SqliteStorage(std::string path);
    ~SqliteStorage() override;

    Lease acquire(Access access) override;
    void prepare(const std::function<void(Store&)>& seed) override;
    std::string describe() const override { return "SQLite " + path_; }

    // Creates or upgrades the schema (PRAGMA user_version); returns true when it was new.
    static bool migrate(Database& db);

private:
    std::string path_;
    Database db_;
    Store store_;
    std::mutex mutex_;
    ReaderPool readers_;
    std::unique_ptr<Checkpointer> checkpointer_;
};

} // namespace server
