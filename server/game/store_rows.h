#pragma once
// How the store's statements read and write the rows of users and maps: the column lists, in one
// order, and the readers and binders that follow it. Shared by the store's files (store.cpp, and
// store_single.cpp with the calls that are one statement on a database server).
#include "game/store.h"

#include <nlohmann/json.hpp>

#include <string>

namespace server::store_rows {

// Every column of users but the password hash, user_id first: the order readUser reads.
inline constexpr const char* kUserColumns =
    "user_id, type, name, monster_type, img, info, exp, point, site_x, site_y, pos_x, pos_y, "
    "level, rank, ad, ap, def, dex, hp, cd, safe_cd, gold, base_level, dead_until, slot";
inline constexpr int kUserColumnCount = 25;
inline constexpr const char* kMapColumns = "map_id, site_x, site_y, name, info, img, bgm, owner";
inline constexpr int kMapColumnCount = 8;

// The user columns, each prefixed by `table` ("u."), comma-separated.
std::string userColumns(const char* table = "");
// The map columns, each prefixed by `table` ("m."), comma-separated.
std::string mapColumns(const char* table = "");
// SELECT <user columns> <rest>.
std::string selectUsers(const char* rest, const char* table = "");

// The user whose columns begin at `first`.
UserRow readUser(const SqlStatement& st, int first = 0);
// The map whose columns begin at `first`.
MapRow readMap(const SqlStatement& st, int first = 0);
// Binds the columns from `type` to `slot` of a user, starting at parameter `first`; returns the
// next parameter's number.
int bindUser(SqlStatement& st, const UserRow& u, int first);
// A user's row as a JSON object of its columns (as PostgreSQL's to_jsonb writes a row), for
// jsonb_populate_record(set); `withId`: with user_id.
nlohmann::json userObject(const UserRow& u, bool withId = true);

} // namespace server::store_rows
