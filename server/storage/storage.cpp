/*
 * Turns an address into a back end. The form of the address alone decides, by the same test for a
 * full storage, a single connection and the text shown in messages.
 */
#include "storage/storage.h"

#include "storage/postgresql/pg_connection.h"
#include "storage/postgresql/pg_storage.h"
#include "storage/sqlite/sqlite_connection.h"
#include "storage/sqlite/sqlite_files.h"
#include "storage/sqlite/sqlite_storage.h"

namespace server {

std::unique_ptr<Storage> openStorage(const std::string& address, std::int64_t reconnectWaitMs) {
    if (isPostgresUrl(address))
        return std::make_unique<PgStorage>(address, reconnectWaitMs);
    // Whatever is not a PostgreSQL URL is taken as a file path, so "world.db" needs no prefix.
    return std::make_unique<SqliteStorage>(address);
}

std::unique_ptr<SqlConnection> openConnection(const std::string& address) {
    if (isPostgresUrl(address))
        return std::make_unique<PgConnection>(address);
    return std::make_unique<SqliteConnection>(address);
}

std::string defaultStorageAddress() {
    return defaultDatabasePath().string();
}

std::string redactedAddress(const std::string& address) {
    return isPostgresUrl(address) ? redactedUrl(address) : address;
}

} // namespace server
