/*
 * Compares the file's schema version with the program's, and either refuses the file, leaves it
 * alone or runs the schema script.
 */
#include "storage/sqlite/sqlite_migrations.h"

#include "storage/schema.h"

namespace server {

bool migrateSqlite(SqliteConnection& db) {
    int version = db.userVersion();
    if (version > schema::kVersion)
        throw DbError("the database was written by a newer server (schema " +
                      std::to_string(version) + ")");
    if (version == schema::kVersion)
        return false;
    // Script and version number commit together, so a failure between them leaves neither.
    SqliteTransaction tx(db);
    db.execScript(schema::createScript(SqlDialect::sqlite).c_str(), "create the schema");
    db.setUserVersion(schema::kVersion);
    tx.commit();
    return true;
}

} // namespace server
