#pragma once
// A thin RAII layer over SQLite: one connection, prepared statements only, transactions that roll
// back unless committed. Not thread-safe by itself; the game service serialises its use.
#include "storage/sql.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class SqliteStatement final : public SqlStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, std::string_view sql);

    using SqlStatement::bind;
    SqliteStatement& bind(int index, std::int64_t value) override;
    SqliteStatement& bind(int index, std::string_view value) override;
    SqliteStatement& bindNull(int index) override;

    // Runs one step; true while a row is available.
    bool step() override;
    void reset() override;

    std::int64_t getInt(int column) const override;
    std::string getText(int column) const override;
    bool isNull(int column) const override;
    sqlite3_stmt* raw() const { return stmt_.get(); }

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* s) const;
    };
    sqlite3* db_ = nullptr;
    std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

class SqliteConnection final : public SqlConnection {
public:
    explicit SqliteConnection(const std::string& path);

    SqlDialect dialect() const override { return SqlDialect::sqlite; }
    // A cached prepared statement, reset and with its bindings cleared.
    SqliteStatement& prepare(const std::string& sql) override;
    // Runs SQL text that holds no outside input; a failure says what was being done (`what`,
    // e.g. "create the schema") and SQLite's reason.
    void execScript(const char* sql, const char* what = "run a script") override;
    // PRAGMA data_version: changes with every commit of another connection (never 0).
    std::uint64_t dataVersion() override;
    // BEGIN IMMEDIATE for writes (the write lock at once), a plain BEGIN for reads.
    void begin(TxKind kind) override;
    void commit() override;
    void rollback() override;
    // The same for one statement run often (BEGIN, COMMIT): prepared once and kept.
    void execCached(const char* sql, const char* what);

    // One checkpoint of the write-ahead log. `restart` also waits (for at most the busy time-out)
    // until no reader still needs the log, so that the next write starts it from its beginning.
    struct CheckpointResult {
        bool busy = false;    // a reader or the writer was in the way
        int logFrames = 0;    // frames in the log
        int copiedFrames = 0; // of them, copied into the database file
    };
    CheckpointResult checkpoint(bool restart);
    // How long a statement waits for a lock another connection holds before it fails as busy.
    void setBusyTimeout(int ms);
    // Waits for such a lock by calling `wait` with the number of earlier waits for the same lock;
    // it returns true to try again, false to give up. Replaces the busy time-out until the next
    // setBusyTimeout. For a caller that knows when the lock goes (a test that drives the readers).
    void setBusyHandler(std::function<bool(int waits)> wait);

    std::int64_t lastInsertId() const;
    int changes() const;
    int userVersion();
    void setUserVersion(int version);

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    // Before the connection, so that it outlives it; on the heap, so that SQLite's pointer to it
    // stays good when the connection is moved.
    std::unique_ptr<std::function<bool(int)>> busyHandler_;
    std::unique_ptr<sqlite3, Closer> db_;
    std::unordered_map<std::string, SqliteStatement> cache_;
};

// BEGIN IMMEDIATE ... COMMIT (or a plain BEGIN for reads only, which takes no write lock); rolls
// back when left without commit (an exception on the way).
class SqliteTransaction {
public:
    enum Kind { write, read };
    explicit SqliteTransaction(SqliteConnection& db, Kind kind = write);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void commit();

private:
    SqliteConnection& db_;
    bool done_ = false;
};

} // namespace server
