#pragma once
// A thin RAII layer over SQLite: one connection, prepared statements only, transactions that roll
// back unless committed. Not thread-safe by itself; the game service serialises its use.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view sql);

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, std::string_view value);
    Statement& bindNull(int index);

    // Runs one step; true while a row is available.
    bool step();
    // Runs the statement to its end (for writes).
    void run();
    void reset();

    std::int64_t getInt(int column) const;
    std::string getText(int column) const;
    bool isNull(int column) const;
    sqlite3_stmt* raw() const { return stmt_.get(); }

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* s) const;
    };
    sqlite3* db_ = nullptr;
    std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

class Database {
public:
    explicit Database(const std::string& path);

    // A cached prepared statement, reset and with its bindings cleared.
    Statement& prepare(const std::string& sql);
    // Runs SQL text that holds no outside input; a failure says what was being done (`what`,
    // e.g. "create the schema") and SQLite's reason.
    void execScript(const char* sql, const char* what = "run a script");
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
    void setBusyTimeout(int ms);

    std::int64_t lastInsertId() const;
    int changes() const;
    int userVersion();
    void setUserVersion(int version);

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> db_;
    std::unordered_map<std::string, Statement> cache_;
};

// BEGIN IMMEDIATE ... COMMIT (or a plain BEGIN for reads only, which takes no write lock); rolls
// back when left without commit (an exception on the way).
class Transaction {
public:
    enum Kind { write, read };
    explicit Transaction(Database& db, Kind kind = write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    bool done_ = false;
};

} // namespace server
