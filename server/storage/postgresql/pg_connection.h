#pragma once
// One connection to PostgreSQL through libpq: the same prepared-statement interface as the SQLite
// connection, with the statement texts' ?N parameters written as $N. Not thread-safe by itself;
// a pool lends each connection to one request at a time.
#include "storage/sql.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace server {

class PgConnection;

class PgStatement final : public SqlStatement {
public:
    PgStatement(PgConnection& conn, std::string name, int params);

    using SqlStatement::bind;
    PgStatement& bind(int index, std::int64_t value) override;
    PgStatement& bind(int index, std::string_view value) override;
    PgStatement& bindNull(int index) override;
    bool step() override;
    void reset() override;
    std::int64_t getInt(int column) const override;
    std::string getText(int column) const override;
    bool isNull(int column) const override;

private:
    struct Clear {
        void operator()(pg_result* r) const;
    };
    PgConnection& conn_;
    std::string name_;
    std::vector<std::string> values_;
    std::vector<bool> nulls_;
    std::unique_ptr<pg_result, Clear> result_;
    int row_ = -1;
    int rows_ = 0;
};

class PgConnection final : public SqlConnection {
public:
    // `url`: a postgresql:// URL (or any libpq connection string). Throws DbError naming the
    // server's reason when no connection can be made; the URL's password is never repeated.
    explicit PgConnection(const std::string& url);

    // Round trips this connection made to the server (statements, prepares, BEGIN, COMMIT...);
    // `tally`, when set, counts them too (a pool's total).
    std::uint64_t roundTrips() const { return roundTrips_; }
    void countInto(std::atomic<std::uint64_t>* tally) { tally_ = tally; }

    SqlDialect dialect() const override { return SqlDialect::postgresql; }
    PgStatement& prepare(const std::string& sql) override;
    void execScript(const char* sql, const char* what = "run a script") override;
    // A write transaction runs at READ COMMITTED with row locks where the store asks for them; a
    // read runs its statements without a transaction, each on the latest committed state.
    void begin(TxKind kind) override;
    void commit() override;
    void rollback() override;

    // False once the connection broke (the server restarted or went away).
    bool healthy() const;
    // Makes the connection again when it broke or the server is ending it (it sent something
    // while the connection was idle); false when that failed too. Never waits for the server
    // when the connection is sound.
    bool revive();

private:
    friend class PgStatement;
    struct Finish {
        void operator()(pg_conn* c) const;
    };
    // Throws DbError for a result that is not a success, with the SQLSTATE of the failure
    // ("08006" when the connection itself broke).
    void check(pg_result* r, const std::string& what) const;
    void simple(const char* sql, const char* what);
    void reconnect();

    void counted();

    std::unique_ptr<pg_conn, Finish> conn_;
    std::uint64_t roundTrips_ = 0;
    std::atomic<std::uint64_t>* tally_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<PgStatement>> cache_;
    bool inTx_ = false;
};

// True for a postgresql:// or postgres:// URL (a database on a PostgreSQL server).
bool isPostgresUrl(const std::string& text);
// The URL with its password, if any, replaced by "***", for messages and logs.
std::string redactedUrl(const std::string& url);

} // namespace server
