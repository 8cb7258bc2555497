// The store's statements for a database server (PostgreSQL), where every statement is a round
// trip: each call of the game is one statement here, the fight's save too (with its read before
// it). Every value is a bound parameter.
#include "game/store.h"
#include "game/store_rows.h"

#include <algorithm>
#include <string_view>

namespace server {

using namespace store_rows;

namespace {

// The session's player, as the WHERE of an UPDATE users u ... FROM sessions s.
constexpr const char* kSessionPlayer =
    "FROM sessions s WHERE s.token_hash = ?1 AND s.expires > ?2 AND u.user_id = s.user_id";

// The PostgreSQL types of the columns bindUser binds, in its order.
constexpr std::string_view kUserTypes[] = {"text",   "text",   "text", "text", "text",   "int",
                                           "int",    "int",    "int",  "int",  "int",    "int",
                                           "int",    "int",    "int",  "int",  "int",    "int",
                                           "bigint", "bigint", "int",  "int",  "bigint", "int"};
// The columns bindUser binds, in its order.
constexpr std::string_view kUserWritten[] = {
    "type",   "name",  "monster_type", "img",     "info", "exp",        "point",      "site_x",
    "site_y", "pos_x", "pos_y",        "level",   "rank", "ad",         "ap",         "def",
    "dex",    "hp",    "cd",           "safe_cd", "gold", "base_level", "dead_until", "slot"};
static_assert(std::size(kUserTypes) == std::size(kUserWritten));
static_assert(std::size(kUserWritten) == kUserColumnCount - 1);

std::string nulls(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += ", NULL";
    return out;
}

// A statement whose first row (part 0) is the player with the map of his site, from the CTE
// `me` (his row's columns), and whose next rows (part 1) are the users on that site as
// usersOnSite orders them: him as `me` has him, the others as they stand. ?2 is now.
std::string siteOf(const std::string& meCte, const char* siteX, const char* siteY) {
    const std::string blanks = nulls(kMapColumnCount);
    std::string sql = "WITH me AS (" + meCte + ") SELECT 0 AS part, me.*, " + mapColumns("m.") +
                      " FROM me LEFT JOIN maps m ON m.site_x = me.site_x AND m.site_y = "
                      "me.site_y UNION ALL SELECT 1, me.*" +
                      blanks + " FROM me UNION ALL SELECT 1, " + userColumns("u.") + blanks +
                      " FROM users u JOIN me ON u.user_id <> me.user_id WHERE u.site_x = ";
    sql.append(siteX).append(" AND u.site_y = ").append(siteY);
    sql += " AND (u.type = '1' OR u.dead_until <= ?2) ORDER BY part, type, user_id";
    return sql;
}

// The first (or next) row of a write. Each write here is a statement of its own, so its own
// transaction: when the connection breaks before its answer came, it may have been committed,
// and the call must not run again (SQLSTATE 08007, DbError::lostBeforeCommit).
bool stepWrite(SqlStatement& st) {
    try {
        return st.step();
    } catch (const DbError& e) {
        if (e.connectionLost())
            throw DbError(std::string(e.what()) + " (whether it was saved is unknown)", "08007");
        throw;
    }
}

// The rows of a write that shows the player's site (moveToSite).
std::optional<Store::SiteView> readSite(SqlStatement& st) {
    std::optional<Store::SiteView> out;
    while (stepWrite(st)) {
        if (st.getInt(0) == 0) {
            out.emplace();
            out->me = readUser(st, 1);
            if (!st.isNull(1 + kUserColumnCount))
                out->map = readMap(st, 1 + kUserColumnCount);
        } else if (out) {
            out->users.push_back(readUser(st, 1));
        }
    }
    st.reset();
    return out;
}

std::optional<UserRow> returnedUser(SqlStatement& st) {
    std::optional<UserRow> out;
    if (stepWrite(st))
        out = readUser(st);
    st.reset();
    return out;
}

bool wroteRow(SqlStatement& st) {
    bool wrote = stepWrite(st);
    st.reset();
    return wrote;
}

int bindGain(SqlStatement& st, const Store::StatGain& g, int first) {
    for (int v : {g.ad, g.ap, g.def, g.dex, g.hp})
        st.bind(first++, v);
    return first;
}

constexpr const char* kGainSets =
    "ad = u.ad + ?4, ap = u.ap + ?5, def = u.def + ?6, dex = u.dex + ?7, hp = u.hp + ?8";

} // namespace

std::vector<UserRow> Store::readUsers(std::int64_t a, std::int64_t b) {
    static const std::string sql =
        userColumns().insert(0, "SELECT ") +
        ", xmin::text FROM users WHERE user_id IN (?1, ?2) ORDER BY user_id";
    SqlStatement& st = db_.prepare(sql);
    st.bind(1, a).bind(2, b);
    std::vector<UserRow> out;
    while (st.step()) {
        out.push_back(readUser(st));
        out.back().version = st.getText(kUserColumnCount);
    }
    st.reset();
    return out;
}

bool Store::saveChecked(std::initializer_list<CheckedSave> saves) {
    // cur: the rows locked in the order of their ids, with their versions now; every row of v
    // (its id and the columns to write) is written only when each of them is the version read.
    // (Measured on PostgreSQL 15: a scalar count over the locked rows costs less than joins.)
    constexpr int kPerRow = 2 + kUserColumnCount - 1;
    const int rows = static_cast<int>(saves.size());
    std::string values, ids, same;
    for (int r = 0; r < rows; ++r) {
        // (Appended rather than "?" + to_string(): g++ 12's -Wrestrict misreads that at -O2.)
        std::string id = "?", version = "?";
        id += std::to_string(r * kPerRow + 1);
        version += std::to_string(r * kPerRow + 2);
        values += r ? ", (" : "(";
        values += id + "::bigint";
        for (size_t c = 0; c < std::size(kUserTypes); ++c)
            values += ", ?" + std::to_string(r * kPerRow + 3 + static_cast<int>(c)) +
                      "::" + std::string(kUserTypes[c]);
        values += ")";
        ids += (r ? ", " : "") + id;
        same += std::string(r ? " OR " : "") + "(user_id = " + id + " AND version = " + version +
                "::text)";
    }
    std::string sets;
    std::string names;
    for (std::string_view c : kUserWritten) {
        sets += std::string(sets.empty() ? "" : ", ") + std::string(c) + " = v." + std::string(c);
        names += ", " + std::string(c);
    }
    const std::string sql =
        "WITH cur AS MATERIALIZED (SELECT user_id, xmin::text AS version FROM users WHERE "
        "user_id IN (" +
        ids + ") ORDER BY user_id FOR UPDATE) UPDATE users u SET " + sets + " FROM (VALUES " +
        values + ") v (user_id" + names +
        ") WHERE u.user_id = v.user_id AND (SELECT COUNT(*) FROM cur WHERE " + same +
        ") = " + std::to_string(rows) + " RETURNING u.user_id";
    SqlStatement& st = db_.prepare(sql);
    for (int r = 0; const CheckedSave& s : saves) {
        if (s.before.id != s.after.id)
            throw DbError("a checked save cannot change a user's id");
        if (s.before.version.empty())
            throw DbError("a checked save needs the version its row was read at");
        int p = r++ * kPerRow + 1;
        st.bind(p, s.after.id).bind(p + 1, s.before.version);
        bindUser(st, s.after, p + 2);
    }
    int written = 0;
    while (stepWrite(st))
        ++written;
    st.reset();
    return written == rows;
}

std::optional<Store::SiteView> Store::sessionSite(const std::string& tokenHash, std::int64_t now) {
    // Every user on the player's site, him among them, and beside his own row the map there;
    // ordered here, not in the statement (a sort there costs the database more than one here).
    static const std::string sql =
        "SELECT s.user_id, " + userColumns("u.") + ", " + mapColumns("m.") +
        " FROM sessions s JOIN users me ON me.user_id = s.user_id JOIN users u ON u.site_x = "
        "me.site_x AND u.site_y = me.site_y AND (u.type = '1' OR u.dead_until <= ?2 OR "
        "u.user_id = me.user_id) LEFT JOIN maps m ON u.user_id = me.user_id AND m.site_x = "
        "me.site_x AND m.site_y = me.site_y WHERE s.token_hash = ?1 AND s.expires > ?2";
    SqlStatement& st = db_.prepare(sql);
    st.bind(1, tokenHash).bind(2, now);
    std::optional<SiteView> out;
    SiteView view;
    while (st.step()) {
        view.users.push_back(readUser(st, 1));
        if (view.users.back().id != st.getInt(0))
            continue;
        out.emplace();
        out->me = view.users.back();
        if (!st.isNull(1 + kUserColumnCount))
            out->map = readMap(st, 1 + kUserColumnCount);
    }
    st.reset();
    if (out) {
        std::sort(view.users.begin(), view.users.end(), [](const UserRow& a, const UserRow& b) {
            return a.type != b.type ? a.type < b.type : a.id < b.id;
        });
        out->users = std::move(view.users);
    }
    return out;
}

bool Store::setInfo(const std::string& tokenHash, std::int64_t now, const std::string& info) {
    static const std::string sql =
        std::string("UPDATE users u SET info = ?3 ") + kSessionPlayer + " RETURNING u.user_id";
    SqlStatement& st = db_.prepare(sql);
    st.bind(1, tokenHash).bind(2, now).bind(3, info);
    return wroteRow(st);
}

bool Store::setPosition(const std::string& tokenHash, std::int64_t now, int x, int y) {
    static const std::string sql = std::string("UPDATE users u SET pos_x = ?3, pos_y = ?4 ") +
                                   kSessionPlayer + " RETURNING u.user_id";
    SqlStatement& st = db_.prepare(sql);
    st.bind(1, tokenHash).bind(2, now).bind(3, x).bind(4, y);
    return wroteRow(st);
}

std::optional<UserRow> Store::spendPoints(const std::string& tokenHash, std::int64_t now, int used,
                                          const StatGain& gain) {
    static const std::string sql = std::string("UPDATE users u SET point = u.point - ?3, ") +
                                   kGainSets + " " + kSessionPlayer +
                                   " AND u.point >= ?3 RETURNING " + userColumns("u.");
    SqlStatement& st = db_.prepare(sql);
    st.bind(1, tokenHash).bind(2, now).bind(3, used);
    bindGain(st, gain, 4);
    return returnedUser(st);
}

std::optional<UserRow> Store::levelUp(const std::string& tokenHash, std::int64_t now,
                                      const std::vector<int>& expToLeave, const StatGain& gain,
                                      int points) {
    // ?3: the experience each level needs, by level (an array from 1; NULL past its end).
    static const std::string sql =
        std::string("UPDATE users u SET exp = u.exp - (?3::int[])[u.level], level = u.level + 1, "
                    "point = u.point + ?9, ") +
        kGainSets + " " + kSessionPlayer +
        " AND (?3::int[])[u.level] > 0 AND u.exp >= (?3::int[])[u.level] RETURNING " +
        userColumns("u.");
    std::string needs = "{";
    for (int n : expToLeave) {
        if (needs.size() > 1)
            needs += ',';
        needs += std::to_string(n);
    }
    needs += "}";
    SqlStatement& st = db_.prepare(sql);
    st.bind(1, tokenHash).bind(2, now).bind(3, needs);
    bindGain(st, gain, 4);
    st.bind(9, points);
    return returnedUser(st);
}

std::optional<Store::SiteView> Store::moveToSite(const std::string& tokenHash, std::int64_t now,
                                                 int x, int y, int pos, std::int64_t cdUntil) {
    static const std::string sql =
        siteOf(std::string("UPDATE users u SET site_x = ?3, site_y = ?4, pos_x = ?5, pos_y = ?5, "
                           "cd = ?6 ") +
                   kSessionPlayer +
                   " AND u.cd <= ?2 AND abs(u.site_x - ?3) + abs(u.site_y - ?4) = 1 AND EXISTS "
                   "(SELECT 1 FROM maps WHERE site_x = ?3 AND site_y = ?4) RETURNING " +
                   userColumns("u."),
               "?3", "?4");
    SqlStatement& st = db_.prepare(sql);
    st.bind(1, tokenHash).bind(2, now).bind(3, x).bind(4, y).bind(5, pos).bind(6, cdUntil);
    return readSite(st);
}

std::optional<Store::NewMap> Store::addMap(const std::string& tokenHash, std::int64_t now,
                                           const MapRow& map, int cost,
                                           const std::vector<UserRow>& monsters) {
    // me: the player, locked, when the site is next to his and he can pay; m: the map, unless
    // the site holds one (the unique site of maps; a map added meanwhile wins); then the monsters
    // on it and the payment, only with the map.
    static const std::string sql = [] {
        std::string written;
        for (std::string_view c : kUserWritten)
            written += std::string(written.empty() ? "" : ", ") + std::string(c);
        std::string fromRecord;
        for (std::string_view c : kUserWritten)
            fromRecord += std::string(fromRecord.empty() ? "" : ", ") + "r." + std::string(c);
        return std::string(
                   "WITH me AS MATERIALIZED (SELECT u.user_id FROM sessions s JOIN users u ON "
                   "u.user_id = s.user_id WHERE s.token_hash = ?1 AND s.expires > ?2 AND "
                   "abs(u.site_x - ?3) + abs(u.site_y - ?4) = 1 AND u.gold >= ?9 FOR UPDATE OF "
                   "u), m AS (INSERT INTO maps (site_x, site_y, name, info, img, bgm, owner) "
                   "SELECT ?3::int, ?4::int, ?5::text, ?6::text, ?7::text, ?8::text, me.user_id "
                   "FROM me ON CONFLICT (site_x, site_y) DO NOTHING RETURNING map_id), monsters AS "
                   "(INSERT INTO users (") +
               written + ") SELECT " + fromRecord +
               " FROM m, jsonb_populate_recordset(NULL::users, ?10::jsonb) r RETURNING 1), paid "
               "AS (UPDATE users u SET gold = u.gold - ?9 FROM me, m WHERE u.user_id = "
               "me.user_id RETURNING " +
               userColumns("u.") + ") SELECT m.map_id, paid.* FROM m, paid";
    }();
    nlohmann::json list = nlohmann::json::array();
    for (const UserRow& monster : monsters)
        list.push_back(userObject(monster, false));
    SqlStatement& st = db_.prepare(sql);
    st.bind(1, tokenHash).bind(2, now).bind(3, map.x).bind(4, map.y).bind(5, map.name);
    st.bind(6, map.info).bind(7, map.img).bind(8, map.bgm).bind(9, cost).bind(10, list.dump());
    std::optional<NewMap> out;
    if (stepWrite(st)) {
        out.emplace();
        out->map = map;
        out->map.id = st.getInt(0);
        out->owner = readUser(st, 1);
        out->map.owner = out->owner.id;
    }
    st.reset();
    return out;
}

} // namespace server
