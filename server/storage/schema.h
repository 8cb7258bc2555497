#pragma once
// The world's tables, written once: every table with its columns, keys and indexes, in a type of
// the storage's own that each back end's dialect writes as its SQL type. A new world is created
// from this list on either back end; a change to it is a new schema version, with the step that
// brings an older world there in each back end's migrations (sqlite/sqlite_migrations.cpp,
// postgresql/pg_migrations.cpp).
#include "storage/sql.h"

#include <optional>
#include <string>
#include <vector>

namespace server::schema {

// The schema this server writes; a world of a newer one is refused.
inline constexpr int kVersion = 1;

enum class Type {
    id,      // the table's key, numbered by the database: 64 bits
    integer, // a count or a stat: 32 bits are enough
    bigint,  // a time in seconds, or the id of a row of another table: 64 bits
    text,
};

struct Column {
    const char* name;
    Type type;
    const char* constraints = ""; // the same SQL in every dialect: NOT NULL, DEFAULT, CHECK, ...
};

struct Table {
    const char* name;
    std::vector<Column> columns;
    std::vector<const char*> keys = {}; // table constraints over several columns
};

struct Index {
    const char* name;
    const char* table;
    const char* columns;
    bool unique = false;
    const char* where = nullptr; // a partial index: the rows it holds
    // Where only one dialect has the index (the worlds of schema 1 were made so); none: both.
    std::optional<SqlDialect> only = std::nullopt;
};

// The tables in the order they are created (a table before those that refer to it).
const std::vector<Table>& tables();
const std::vector<Index>& indexes();

// The SQL type of `type` in `dialect`.
const char* sqlType(Type type, SqlDialect dialect);

// CREATE TABLE and CREATE INDEX statements for the whole schema, in `dialect`.
std::string createScript(SqlDialect dialect);

} // namespace server::schema
