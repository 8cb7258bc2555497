#pragma once
// Brings a SQLite world to the current schema (storage/schema.h); the version is the file's
// PRAGMA user_version.
#include "storage/sqlite/sqlite_connection.h"

namespace server {

// Creates or upgrades the schema in a transaction of its own; true when it was new. Throws
// DbError for a file of a newer server.
bool migrateSqlite(SqliteConnection& db);

} // namespace server
