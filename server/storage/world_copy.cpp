/*
 * Moves a whole world from SQLite to PostgreSQL, table by table as the schema lists them. The
 * source is counted first, the rows are copied inside one write transaction on the target, and the
 * target is counted again before the commit. An exception on the way leaves that transaction
 * uncommitted. The address check stands apart and opens no database.
 */
#include "storage/world_copy.h"

#include "storage/postgresql/pg_connection.h"
#include "storage/postgresql/pg_migrations.h"
#include "storage/postgresql/pg_storage.h"
#include "storage/schema.h"
#include "storage/sqlite/sqlite_connection.h"
#include "storage/sqlite/sqlite_migrations.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace server {

namespace {

// Every column of the schema, under the same name on both sides. Every value travels as text
// (the PostgreSQL side casts it to its column's type), NULL as NULL.
void copyTable(SqlConnection& from, SqlConnection& to, const schema::Table& t) {
    // For columns a and b, cols becomes "a, b" and params "?1, ?2", so a column's place in the
    // schema is also its place in the SELECT and its parameter number.
    std::string cols, params;
    for (size_t i = 0; i < t.columns.size(); ++i) {
        cols += (i ? ", " : "") + std::string(t.columns[i].name);
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    SqlStatement& read =
        from.prepare("SELECT " + cols + " FROM " + t.name + " ORDER BY " + t.columns[0].name);
    SqlStatement& write = to.prepare("INSERT INTO " + std::string(t.name) + " (" + cols +
                                     ") VALUES (" + params + ")");
    while (read.step()) {
        // One prepared insert serves the whole table. Each parameter is bound again for each row,
        // NULL included, so no value of the row before carries over.
        write.reset();
        for (size_t i = 0; i < t.columns.size(); ++i) {
            // Result columns count from 0 and parameters from 1: column 0 goes into ?1.
            int c = static_cast<int>(i);
            if (read.isNull(c))
                write.bindNull(c + 1);
            else
                write.bind(c + 1, std::string_view(read.getText(c)));
        }
        write.run();
    }
    read.reset();
    write.reset();
}

// Takes the first column of the first row. The query must yield a row, as an aggregate without
// GROUP BY does even over an empty table.
long long scalar(SqlConnection& db, const char* sql) {
    SqlStatement& st = db.prepare(sql);
    st.step();
    long long v = st.getInt(0);
    st.reset();
    return v;
}

WorldCounts countWorld(SqlConnection& db) {
    WorldCounts c;
    c.players = scalar(db, "SELECT COUNT(*) FROM users WHERE type = '1'");
    c.monsters = scalar(db, "SELECT COUNT(*) FROM users WHERE type = '2'");
    c.maps = scalar(db, "SELECT COUNT(*) FROM maps");
    c.sessions = scalar(db, "SELECT COUNT(*) FROM sessions");
    // SUM over no rows is NULL; COALESCE makes it 0, so an empty table still gives a number to
    // compare.
    c.gold = scalar(db, "SELECT COALESCE(SUM(gold), 0) FROM users");
    c.exp = scalar(db, "SELECT COALESCE(SUM(exp), 0) FROM users");
    c.rankSum = scalar(db, "SELECT COALESCE(SUM(rank), 0) FROM users WHERE type = '1'");
    return c;
}

} // namespace

std::string WorldCounts::describe() const {
    return std::to_string(players) + " players, " + std::to_string(monsters) + " monsters, " +
           std::to_string(maps) + " maps, " + std::to_string(sessions) + " sessions (gold " +
           std::to_string(gold) + ", experience " + std::to_string(exp) + ", rank sum " +
           std::to_string(rankSum) + ")";
}

void checkWorldCopy(const std::string& from, const std::string& to) {
    if (!isPostgresUrl(to))
        throw std::invalid_argument("--migrate-to wants a postgresql:// URL");
    if (isPostgresUrl(from))
        throw std::invalid_argument("--migrate-to copies a SQLite world: give --db a file path");
}

WorldCounts copyWorldToPostgres(const std::string& sqlitePath, const std::string& pgUrl) {
    if (!std::filesystem::is_regular_file(sqlitePath))
        throw std::runtime_error("there is no SQLite database at " + sqlitePath);
    SqliteConnection from(sqlitePath);
    migrateSqlite(from); // an older file is brought to the current schema first
    PgConnection to(pgUrl);

    // Begun after the migration, which has a transaction of its own. Counts and rows are then read
    // from one state of the source, even if something else writes to the file.
    SqlTransaction read(from, SqlConnection::TxKind::read);
    WorldCounts source = countWorld(from);
    // The migration gives even an empty file its tables, so it is missing rows that show there is
    // no world.
    if (source.maps == 0)
        throw std::runtime_error("the SQLite database " + sqlitePath + " holds no world");

    SqlTransaction write(to);
    // Taken before the schema and the emptiness check, so two copies started together run one
    // after the other. PostgreSQL releases this lock when the transaction ends, hence no unlock.
    SqlStatement& lock = to.prepare("SELECT pg_advisory_xact_lock(?1)");
    lock.bind(1, PgStorage::kPrepareLockKey);
    lock.run();
    lock.reset();
    migratePostgres(to);
    WorldCounts before = countWorld(to);
    if (before.players + before.monsters + before.maps + before.sessions > 0)
        throw std::runtime_error("the PostgreSQL database " + redactedUrl(pgUrl) +
                                 " already holds a world (" + before.describe() +
                                 "); copy into an empty database");
    for (const schema::Table& t : schema::tables())
        copyTable(from, to, t);
    // New rows go on after the copied ids.
    to.execScript("SELECT setval(pg_get_serial_sequence('users', 'user_id'), "
                  "(SELECT MAX(user_id) FROM users)); "
                  "SELECT setval(pg_get_serial_sequence('maps', 'map_id'), "
                  "(SELECT MAX(map_id) FROM maps))",
                  "move the id sequences past the copied rows");
    // Counted on the connection that wrote, which sees its own rows before they are committed.
    WorldCounts copied = countWorld(to);
    if (!(copied == source))
        throw std::runtime_error("the copy does not match: SQLite has " + source.describe() +
                                 ", PostgreSQL got " + copied.describe() +
                                 "; nothing was committed");
    write.commit();
    read.commit();
    return copied;
}

} // namespace server
