/*
 * Picks the back end from the spec: a PostgreSQL URL gets the PostgreSQL classes, any other text
 * goes to SQLite. One function gives a whole storage, the other a single connection.
 */
#include "game/storage.h"

#include "db/database.h"
#include "db/pg_connection.h"
#include "game/pg_storage.h"
#include "game/sqlite_storage.h"

namespace server {

std::unique_ptr<Storage> openStorage(const std::string& spec) {
    if (isPostgresUrl(spec))
        return std::make_unique<PgStorage>(spec);
    return std::make_unique<SqliteStorage>(spec);
}

std::unique_ptr<SqlConnection> openConnection(const std::string& spec) {
    if (isPostgresUrl(spec))
        return std::make_unique<PgConnection>(spec);
    return std::make_unique<Database>(spec);
}

} // namespace server
