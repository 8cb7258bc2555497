/*
 * Wraps SQLite's C calls so that failures to open, prepare or step become DbError and handles are
 * freed by their owners. SQL text goes through prepare(), which finds or compiles a statement and
 * resets it; the caller then binds, steps, reads columns and resets it again. BEGIN, COMMIT and
 * ROLLBACK take the same cached path through execCached(), while scripts go straight to
 * sqlite3_exec. When another connection holds a lock, SQLite calls back into the busy handler
 * installed here, which sleeps or asks the caller's function.
 */
#include "storage/sqlite/sqlite_connection.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace server {

namespace {
// Reads the connection's latest error, so it has to run before another call on the same connection
// replaces that message.
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    throw DbError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

// Waits for a lock another connection holds, for at most the time-out in milliseconds that `arg`
// carries. SQLite's own waits start at a millisecond and grow to 100 ms, while the locks here
// (a checkpoint holding the writers back, the writer's commit) are held for some tens of
// microseconds: the first retries come after 10 to 500 us, then every millisecond.
int busyWait(void* arg, int count) {
    static constexpr std::int64_t kFirst[] = {10, 20, 50, 100, 200, 500};
    constexpr std::int64_t kSteps = std::size(kFirst);
    constexpr std::int64_t kFirstTotal = 880; // the sum of kFirst
    const std::int64_t limitUs =
        static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(arg)) * 1000;
    const std::int64_t n = count;
    // SQLite passes only the number of earlier waits, so the time already slept is worked out from
    // it: count 3 gives 10 + 20 + 50 = 80 us, count 8 gives 880 + 2 * 1000 = 2880 us.
    std::int64_t slept = 0;
    for (std::int64_t i = 0; i < std::min(n, kSteps); ++i)
        slept += kFirst[i];
    if (n > kSteps)
        slept = kFirstTotal + (n - kSteps) * 1000;
    if (slept >= limitUs)
        return 0;
    // The last sleep is cut to what is left: under a limit of 20 ms, count 25 has slept 19880 us
    // and sleeps 120 more, and count 26 gives up.
    const std::int64_t next = n < kSteps ? kFirst[n] : 1000;
    ::usleep(static_cast<useconds_t>(std::min(next, limitUs - slept)));
    return 1;
}

int callBusyHandler(void* arg, int count) {
    try {
        return (*static_cast<std::function<bool(int)>*>(arg))(count) ? 1 : 0;
    } catch (...) {
        return 0; // nothing may cross SQLite's frames: the statement fails as busy
    }
}
} // namespace

void SqliteStatement::Finalizer::operator()(sqlite3_stmt* s) const {
    sqlite3_finalize(s);
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK)
        fail(db, "cannot prepare statement");
    stmt_.reset(raw);
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_.get(), index, value) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may go
    // before step().
    if (sqlite3_bind_text(stmt_.get(), index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
    if (sqlite3_bind_null(stmt_.get(), index) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

bool SqliteStatement::step() {
    int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(db_, "a database statement failed");
}

void SqliteStatement::reset() {
    // sqlite3_reset leaves the bindings in place, hence the second call. Its result is ignored
    // because it only repeats the error of the last step.
    sqlite3_reset(stmt_.get());
    sqlite3_clear_bindings(stmt_.get());
}

std::int64_t SqliteStatement::getInt(int column) const {
    return sqlite3_column_int64(stmt_.get(), column);
}

std::string SqliteStatement::getText(int column) const {
    // The text is fetched before its length, because fetching may convert the value and change its
    // size in bytes. NULL comes back as an empty string; isNull() tells the two apart.
    const unsigned char* text = sqlite3_column_text(stmt_.get(), column);
    if (!text)
        return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(stmt_.get(), column)));
}

bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL;
}

void SqliteConnection::Closer::operator()(sqlite3* db) const {
    // The cached statements are declared after the handle and so are finalized before it; the v2
    // call also puts off the close while a statement is still open.
    sqlite3_close_v2(db);
}

SqliteConnection::SqliteConnection(const std::string& path) {
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands back a handle even when opening fails. Owning it before the check lets
    // fail() read its message and still closes it when the constructor throws.
    db_.reset(raw);
    if (rc != SQLITE_OK)
        fail(raw, "cannot open database " + path);
    setBusyTimeout(5000);
    execScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;",
               ("set up the database " + path).c_str());
}

SqliteStatement& SqliteConnection::prepare(const std::string& sql) {
    // The map keeps its elements in place as it grows, so returned references stay good. Preparing
    // the same text again gives the same statement and resets it, which ends a loop still reading
    // from it.
    auto it = cache_.find(sql);
    if (it == cache_.end())
        it = cache_.emplace(sql, SqliteStatement(db_.get(), sql)).first;
    it->second.reset();
    return it->second;
}

void SqliteConnection::execScript(const char* sql, const char* what) {
    char* err = nullptr;
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string message = err ? err : "unknown error";
        sqlite3_free(err);
        throw DbError(std::string("cannot ") + what + ": " + message);
    }
}

std::uint64_t SqliteConnection::dataVersion() {
    SqliteStatement& st = prepare("PRAGMA data_version");
    // The value is copied out before the reset, after which the row is gone.
    std::uint64_t v = st.step() ? static_cast<std::uint64_t>(st.getInt(0)) : 0;
    st.reset();
    return v;
}

void SqliteConnection::execCached(const char* sql, const char* what) {
    SqliteStatement& st = prepare(sql);
    // A returned row counts as a failure too, so this suits only statements that yield none. The
    // message is copied before the reset makes further calls on the connection.
    if (sqlite3_step(st.raw()) != SQLITE_DONE) {
        std::string message = sqlite3_errmsg(db_.get());
        st.reset();
        throw DbError(std::string("cannot ") + what + ": " + message);
    }
    st.reset();
}

SqliteConnection::CheckpointResult SqliteConnection::checkpoint(bool restart) {
    CheckpointResult r;
    int rc = sqlite3_wal_checkpoint_v2(
        db_.get(), nullptr, restart ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE,
        &r.logFrames, &r.copiedFrames);
    // Busy is reported in the result and not thrown, so that a caller can simply try again later.
    if (rc == SQLITE_BUSY)
        r.busy = true;
    else if (rc != SQLITE_OK)
        fail(db_.get(), "cannot checkpoint the log");
    return r;
}

void SqliteConnection::setBusyTimeout(int ms) {
    // The time-out itself travels in the pointer argument, so there is no memory to keep alive for
    // it. An earlier handler is freed only after SQLite has stopped pointing to it.
    sqlite3_busy_handler(db_.get(), &busyWait,
                         reinterpret_cast<void*>(static_cast<std::intptr_t>(ms)));
    busyHandler_.reset();
}

void SqliteConnection::setBusyHandler(std::function<bool(int waits)> wait) {
    auto handler = std::make_unique<std::function<bool(int)>>(std::move(wait));
    // The new function is registered before the assignment below frees the old one, so SQLite is
    // never left with a dangling pointer.
    sqlite3_busy_handler(db_.get(), &callBusyHandler, handler.get());
    busyHandler_ = std::move(handler);
}

std::int64_t SqliteConnection::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_.get());
}

int SqliteConnection::changes() const {
    return sqlite3_changes(db_.get());
}

int SqliteConnection::userVersion() {
    SqliteStatement& st = prepare("PRAGMA user_version");
    st.step();
    int v = static_cast<int>(st.getInt(0));
    st.reset();
    return v;
}

void SqliteConnection::setUserVersion(int version) {
    // PRAGMA takes no bound parameters; the value is our own integer.
    execScript(("PRAGMA user_version=" + std::to_string(version)).c_str(),
               "record the schema version");
}

void SqliteConnection::begin(TxKind kind) {
    // A plain BEGIN that turned to writing later could fail as busy without any wait, if another
    // connection had committed since its first read.
    execCached(kind == TxKind::write ? "BEGIN IMMEDIATE" : "BEGIN", "begin a transaction");
}

void SqliteConnection::commit() {
    execCached("COMMIT", "commit a transaction");
}

void SqliteConnection::rollback() {
    execCached("ROLLBACK", "roll back a transaction");
}

SqliteTransaction::SqliteTransaction(SqliteConnection& db, Kind kind) : db_(db) {
    db_.execCached(kind == write ? "BEGIN IMMEDIATE" : "BEGIN", "begin a transaction");
}

SqliteTransaction::~SqliteTransaction() {
    if (!done_) {
        // An exception leaving a destructor would end the program, so a failed rollback is
        // dropped.
        try {
            db_.execCached("ROLLBACK", "roll back a transaction");
        } catch (...) {
        }
    }
}

void SqliteTransaction::commit() {
    db_.execCached("COMMIT", "commit a transaction");
    // Set only once COMMIT has succeeded: when it throws, the destructor still tries to roll back.
    done_ = true;
}

} // namespace server
