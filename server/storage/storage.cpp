#include "game/storage.h"

#include "db/database.h"
#include "db/pg_connection.h"
#include "game/pg_storage.h"
#include "game/sqlite_storage.h"

namespace server {

std::unique_ptr<Storage> openStorage(const std::string& where) {
    if (isPostgresUrl(where))
        return std::make_unique<PgStorage>(where);
    return std::make_unique<SqliteStorage>(where);
}

std::unique_ptr<SqlConnection> openConnection(const std::string& where) {
    if (isPostgresUrl(where))
        return std::make_unique<PgConnection>(where);
    return std::make_unique<Database>(where);
}

} // namespace server
