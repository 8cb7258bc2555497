#pragma once
// What the game's storage needs of a database connection, whichever engine is behind it: prepared
// statements with numbered parameters (?1, ?2, ...), rows read by column, and transactions.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

class DbError : public std::runtime_error {
public:
    explicit DbError(const std::string& message, std::string sqlState = {})
        : std::runtime_error(message), sqlState_(std::move(sqlState)) {}
    // The engine's five-character error class, when it gives one ("40001", "23505", ...).
    const std::string& sqlState() const { return sqlState_; }
    // A conflict with another transaction (serialization failure, deadlock): running the whole
    // transaction again may succeed.
    bool retryable() const { return sqlState_ == "40001" || sqlState_ == "40P01"; }
    // The connection to the database was lost: a new one may succeed.
    bool connectionLost() const { return sqlState_.rfind("08", 0) == 0 || sqlState_ == "57P01"; }
    // Lost before the transaction was committed, so nothing of it was kept and it may run again
    // on a new connection. Lost during the commit ("08007"), its outcome is unknown: not again.
    bool lostBeforeCommit() const { return connectionLost() && sqlState_ != "08007"; }

private:
    std::string sqlState_;
};

class SqlStatement {
public:
    virtual ~SqlStatement() = default;
    virtual SqlStatement& bind(int index, std::int64_t value) = 0;
    SqlStatement& bind(int index, int value) {
        return bind(index, static_cast<std::int64_t>(value));
    }
    virtual SqlStatement& bind(int index, std::string_view value) = 0;
    virtual SqlStatement& bindNull(int index) = 0;
    // Runs the statement on the first call; true while a row is available.
    virtual bool step() = 0;
    // Runs the statement to its end (for writes).
    void run() {
        while (step()) {
        }
    }
    virtual void reset() = 0;
    virtual std::int64_t getInt(int column) const = 0;
    virtual std::string getText(int column) const = 0;
    virtual bool isNull(int column) const = 0;
};

enum class SqlDialect { sqlite, postgresql };

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual SqlDialect dialect() const = 0;
    // A cached prepared statement, reset and with its bindings cleared.
    virtual SqlStatement& prepare(const std::string& sql) = 0;
    // Runs SQL text that holds no outside input; a failure says what was being done (`what`).
    virtual void execScript(const char* sql, const char* what = "run a script") = 0;

    // A number that changes whenever another connection has committed a change since the last
    // call, read inside a transaction: equal numbers mean the same snapshot of the database. 0
    // where the engine cannot tell (PostgreSQL).
    virtual std::uint64_t dataVersion() { return 0; }

    // Texts written from this connection's reads, kept while its snapshot stays the same:
    // `version` is the dataVersion() at which they were written. Where the engine cannot tell the
    // snapshot (PostgreSQL), nothing is kept. It lives as long as the connection does, from one
    // lease to the next.
    struct Memo {
        std::uint64_t version = 0;
        std::unordered_map<std::string, std::string> texts;
    };
    Memo& memo() { return memo_; }

    enum class TxKind { write, read };
    virtual void begin(TxKind kind) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

private:
    Memo memo_;
};

// begin ... commit; rolls back when left without commit (an exception on the way).
class SqlTransaction {
public:
    explicit SqlTransaction(SqlConnection& db,
                            SqlConnection::TxKind kind = SqlConnection::TxKind::write)
        : db_(db) {
        db_.begin(kind);
    }
    ~SqlTransaction() {
        if (!done_) {
            try {
                db_.rollback();
            } catch (...) {
            }
        }
    }
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;
    void commit() {
        db_.commit();
        done_ = true;
    }

private:
    SqlConnection& db_;
    bool done_ = false;
};

} // namespace server
