/*
 * Runs SQL on PostgreSQL through libpq behind a prepare, bind, step and read interface.
 * PgConnection owns the connection and a cache of prepared statements keyed by SQL text;
 * PgStatement holds the bound values and the current result. Failures pass through check, which
 * turns them into DbError with an SQLSTATE, and begin and commit use that error to tell a lost
 * connection from other faults. Reconnecting empties the cache, so a statement reference must not
 * be kept across begin, revive or reconnect.
 */
#include "storage/postgresql/pg_connection.h"

#include <libpq-fe.h>

#include <poll.h>

#include <cstdlib>

namespace server {

namespace {

// ?1, ?2 ... as $1, $2 ...; returns the highest parameter number. The statement texts are the
// store's own and hold no literal question mark.
std::string dollarParams(const std::string& sql, int& params) {
    // Both markers are one character long, so the text is changed in place: "a = ?1 AND b = ?12"
    // becomes "a = $1 AND b = $12" with params 12.
    std::string out = sql;
    params = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '?')
            continue;
        out[i] = '$';
        int n = 0;
        for (size_t j = i + 1; j < out.size() && out[j] >= '0' && out[j] <= '9'; ++j)
            n = n * 10 + (out[j] - '0');
        // The highest number counts, not the number of markers, so a parameter used twice is bound
        // once.
        params = std::max(params, n);
    }
    return out;
}

struct ResultClear {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;

} // namespace

bool isPostgresUrl(const std::string& text) {
    return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

std::string redactedUrl(const std::string& url) {
    if (!isPostgresUrl(url))
        return url;
    // Moves past "://", so that the scheme's own colon and slashes are not found below.
    size_t scheme = url.find("://") + 3;
    size_t at = url.find('@', scheme);
    size_t slash = url.find('/', scheme);
    // An @ after the first slash belongs to the path, so there is no user part to hide.
    if (at == std::string::npos || (slash != std::string::npos && slash < at))
        return url;
    size_t colon = url.find(':', scheme);
    if (colon == std::string::npos || colon > at)
        return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}

void PgStatement::Clear::operator()(pg_result* r) const {
    PQclear(r);
}

PgStatement::PgStatement(PgConnection& conn, std::string name, int params)
    : conn_(conn), name_(std::move(name)), values_(static_cast<size_t>(params)),
      nulls_(static_cast<size_t>(params)) {}

PgStatement& PgStatement::bind(int index, std::int64_t value) {
    // Numbers travel as text, like the other parameters. The temporary string lives long enough
    // because bind copies it.
    return bind(index, std::string_view(std::to_string(value)));
}

PgStatement& PgStatement::bind(int index, std::string_view value) {
    // Parameters count from 1, while the vectors count from 0.
    if (index < 1 || static_cast<size_t>(index) > values_.size())
        throw DbError("bind: the statement has no parameter " + std::to_string(index));
    values_[static_cast<size_t>(index) - 1].assign(value);
    nulls_[static_cast<size_t>(index) - 1] = false;
    return *this;
}

PgStatement& PgStatement::bindNull(int index) {
    // bind checks the index and clears the null flag, so the flag has to be set afterwards.
    bind(index, std::string_view());
    nulls_[static_cast<size_t>(index) - 1] = true;
    return *this;
}

// The first call runs the statement and later ones only move through its rows. With two rows, row_
// goes from -1 to 0 and 1 (true), then 2 (false). A statement without rows runs and returns false
// at once; running it again takes a reset.
bool PgStatement::step() {
    if (!result_) {
        std::vector<const char*> values;
        values.reserve(values_.size());
        // These pointers refer to values_, which must stay unchanged until PQexecPrepared returns.
        // A null pointer is how libpq is told of an SQL NULL.
        for (size_t i = 0; i < values_.size(); ++i)
            values.push_back(nulls_[i] ? nullptr : values_[i].c_str());
        conn_.counted();
        pg_result* r =
            PQexecPrepared(conn_.conn_.get(), name_.c_str(), static_cast<int>(values.size()),
                           values.data(), nullptr, nullptr, 0);
        // Ownership is taken before check, which may throw, so the result is freed in that case
        // too.
        result_.reset(r);
        conn_.check(r, "a database statement failed");
        rows_ = PQntuples(r);
        row_ = -1;
    }
    return ++row_ < rows_;
}

// Also forgets the bound values: a parameter not bound again is sent as an empty string, not as
// NULL.
void PgStatement::reset() {
    result_.reset();
    row_ = -1;
    rows_ = 0;
    for (std::string& v : values_)
        v.clear();
    nulls_.assign(nulls_.size(), false);
}

// Valid only after step returned true. An SQL NULL reads as 0, since libpq gives an empty string
// for it; isNull tells the two apart.
std::int64_t PgStatement::getInt(int column) const {
    return std::strtoll(PQgetvalue(result_.get(), row_, column), nullptr, 10);
}

std::string PgStatement::getText(int column) const {
    return std::string(PQgetvalue(result_.get(), row_, column),
                       static_cast<size_t>(PQgetlength(result_.get(), row_, column)));
}

bool PgStatement::isNull(int column) const {
    return PQgetisnull(result_.get(), row_, column) == 1;
}

void PgConnection::Finish::operator()(pg_conn* c) const {
    PQfinish(c);
}

// conn_ owns the handle even when connecting failed, so the throw below still closes it. The
// message carries the URL with its password masked, and 08001 is the SQLSTATE for a connection
// that could not be established.
PgConnection::PgConnection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
        std::string why = conn_ ? PQerrorMessage(conn_.get()) : "out of memory";
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        throw DbError("cannot connect to " + redactedUrl(url) + ": " + why, "08001");
    }
    // Replies are read as numbers in the C locale and texts in UTF-8, whatever the server's setup.
    simple("SET client_encoding = 'UTF8'", "set up the connection");
}

bool PgConnection::healthy() const {
    // Reads libpq's own record without asking the server, so a connection closed while idle can
    // still look healthy.
    return PQstatus(conn_.get()) == CONNECTION_OK;
}

bool PgConnection::revive() {
    // An idle connection gets nothing from the server (nothing here listens for notifications),
    // unless the server is ending it: a shutdown, a restart, an administrator's termination
    // sends its reason and closes the socket. Such a connection is made again.
    if (healthy()) {
        // A timeout of 0 only looks and never waits. Zero means nothing has arrived and the
        // connection is kept; data, a hang-up or a poll error leads to a reconnect.
        pollfd p{PQsocket(conn_.get()), POLLIN, 0};
        if (::poll(&p, 1, 0) == 0)
            return true;
    }
    try {
        reconnect();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void PgConnection::check(pg_result* r, const std::string& what) const {
    // libpq returns no result when it runs out of memory or cannot send, which counts as a fatal
    // error.
    ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
        return;
    std::string state;
    std::string message;
    if (r) {
        if (const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE))
            state = s;
        if (const char* m = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY))
            message = m;
    }
    if (message.empty()) {
        message = PQerrorMessage(conn_.get());
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
    }
    // A break noticed on the client side brings no SQLSTATE from the server, so 08006, connection
    // failure, is filled in.
    if (state.empty() && !healthy())
        state = "08006";
    throw DbError(what + ": " + message, state);
}

PgStatement& PgConnection::prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        int params = 0;
        std::string text = dollarParams(sql, params);
        std::string name = "s";
        // Names run s0, s1 and so on. They stay unique because the cache only grows within a
        // session and is emptied with it; a failed prepare adds nothing, so its number is used
        // again.
        name += std::to_string(cache_.size());
        counted();
        Result r(PQprepare(conn_.get(), name.c_str(), text.c_str(), 0, nullptr));
        check(r.get(), "cannot prepare statement");
        // The statement sits behind a pointer, so references handed out earlier survive later
        // additions to the map.
        it = cache_.emplace(sql, std::make_unique<PgStatement>(*this, name, params)).first;
    }
    // The same SQL gives the same object, so preparing it again discards the rows and values of
    // its previous use.
    it->second->reset();
    return *it->second;
}

void PgConnection::counted() {
    ++roundTrips_;
    // Relaxed order is enough for a plain counter that guards no other data.
    if (tally_)
        tally_->fetch_add(1, std::memory_order_relaxed);
}

void PgConnection::simple(const char* sql, const char* what) {
    counted();
    Result r(PQexec(conn_.get(), sql));
    check(r.get(), std::string("cannot ") + what);
}

void PgConnection::execScript(const char* sql, const char* what) {
    // PQexec accepts several statements separated by semicolons, which a prepared statement does
    // not.
    simple(sql, what);
}

void PgConnection::reconnect() {
    // PQreset connects again with the original parameters but opens a new session, so the encoding
    // has to be set again below.
    PQreset(conn_.get());
    cache_.clear(); // prepared statements live in the server's session
    if (!healthy())
        throw DbError("cannot reconnect to the database: " +
                          std::string(PQerrorMessage(conn_.get())),
                      "08006");
    simple("SET client_encoding = 'UTF8'", "set up the connection");
}

void PgConnection::begin(TxKind kind) {
    // Reads open no transaction: inTx_ stays false, commit and rollback then do nothing, and each
    // statement stands alone.
    if (kind == TxKind::read)
        return;
    // Nothing has been done in this transaction yet, so a connection that broke since its last
    // use (the server restarted) can be made again and the transaction started on the new one.
    try {
        simple("BEGIN", "begin a transaction");
    } catch (const DbError& e) {
        if (!e.connectionLost())
            throw;
        // Tried once; a second failure goes to the caller.
        reconnect();
        simple("BEGIN", "begin a transaction");
    }
    // Set only after BEGIN succeeded, so a failed begin leaves nothing to commit or roll back.
    inTx_ = true;
}

void PgConnection::commit() {
    if (!inTx_)
        return;
    // Cleared before COMMIT, so a rollback after a failed commit does nothing.
    inTx_ = false;
    try {
        simple("COMMIT", "commit a transaction");
    } catch (const DbError& e) {
        if (!e.connectionLost())
            throw;
        // The connection may break after the server committed but before its answer arrived. 08007
        // marks that outcome as unknown, so a caller cannot simply repeat the work.
        throw DbError(std::string(e.what()) + " (whether it was committed is unknown)", "08007");
    }
}

void PgConnection::rollback() {
    if (!inTx_)
        return;
    inTx_ = false;
    // On a broken connection nothing is sent, because the server rolls back an open transaction
    // when its session ends.
    if (healthy())
        simple("ROLLBACK", "roll back a transaction");
}

} // namespace server
