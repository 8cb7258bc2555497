#pragma once
// Read-only connections to the game database, lent one per request, so that map/get (half of
// all calls) reads beside the writer instead of waiting for the write lock. SQLite in WAL mode
// lets readers see the last committed state while a write goes on.
#include "storage/sqlite/sqlite_connection.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server {

class ReaderPool {
public:
    struct Reader {
        explicit Reader(const std::string& path) : db(path) {}
        SqliteConnection db;
    };

    // Returns its reader to the pool when it goes.
    class Lease {
    public:
        Lease(ReaderPool& pool, std::unique_ptr<Reader> reader)
            : pool_(pool), reader_(std::move(reader)) {}
        ~Lease() { pool_.giveBack(std::move(reader_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Reader& operator*() { return *reader_; }
        Reader* operator->() { return reader_.get(); }

    private:
        ReaderPool& pool_;
        std::unique_ptr<Reader> reader_;
    };

    explicit ReaderPool(std::string path) : path_(std::move(path)) {}

    // A free reader, or a new connection when all are lent (as many as requests at once).
    Lease acquire();

private:
    void giveBack(std::unique_ptr<Reader> reader);

    std::string path_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Reader>> free_;
};

} // namespace server
