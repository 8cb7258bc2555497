/*
 * Creates the world's tables on a PostgreSQL database that has none and records their version in a
 * row, which a later call reads to find that nothing is left to do.
 */
#include "storage/postgresql/pg_migrations.h"

#include "storage/schema.h"

namespace server {

namespace {

int schemaVersion(PgConnection& db) {
    // to_regclass gives NULL for a missing table, where selecting from it would raise an error and
    // abort the caller's transaction. The boolean arrives as text, "t" for true.
    SqlStatement& exists = db.prepare("SELECT to_regclass('schema_version') IS NOT NULL");
    exists.step();
    bool has = exists.getText(0) == "t";
    exists.reset();
    if (!has)
        return 0;
    SqlStatement& st = db.prepare("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    st.step();
    int v = static_cast<int>(st.getInt(0));
    st.reset();
    return v;
}

} // namespace

bool migratePostgres(PgConnection& db) {
    int version = schemaVersion(db);
    if (version > schema::kVersion)
        throw DbError("the database was written by a newer server (schema " +
                      std::to_string(version) + ")");
    if (version == schema::kVersion)
        return false;
    // The tables come first and the version row last, all in the caller's transaction, so a
    // failure on the way leaves no version behind once that is rolled back.
    db.execScript(schema::createScript(SqlDialect::postgresql).c_str(), "create the schema");
    db.execScript("CREATE TABLE schema_version (version INTEGER NOT NULL)",
                  "record the schema version");
    SqlStatement& st = db.prepare("INSERT INTO schema_version (version) VALUES (?1)");
    st.bind(1, schema::kVersion);
    st.run();
    st.reset();
    return true;
}

} // namespace server
