#pragma once
// Brings a PostgreSQL world to the current schema (storage/schema.h); the version is kept in the
// table schema_version.
#include "storage/postgresql/pg_connection.h"

namespace server {

// Creates or upgrades the schema on `db`, inside the caller's transaction (under the lock of
// PgStorage::kPrepareLockKey); true when it was new. Throws DbError for a world of a newer server.
bool migratePostgres(PgConnection& db);

} // namespace server
