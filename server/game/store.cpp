/*
 * Turns the game's row objects into SQL on one connection and back. Methods bind a statement's
 * numbered parameters, copy the rows out and reset it, so a result no longer depends on the
 * statement. No method here begins or commits a transaction: a caller that reads a row, changes it
 * and saves it needs one around all three steps. Row and advisory locks are taken only where
 * rowLocks() is true; elsewhere the same calls run without them.
 */
#include "game/store.h"

#include "game/store_rows.h"

#include <algorithm>
#include <string_view>

namespace server {

using namespace store_rows;

namespace {

// Advisory lock key of the changes of the world's shape (any number no other lock uses).
constexpr std::int64_t kWorldLockKey = 0x5661726e6f6b01; // "Varnok", 1

// Runs an INSERT ... RETURNING of one id.
std::int64_t insertedId(SqlStatement& st) {
    // RETURNING yields one row per inserted row, so no row here means that nothing was inserted.
    if (!st.step())
        throw DbError("an insert returned no id");
    // The id is read first, while the returned row is still the current one.
    std::int64_t id = st.getInt(0);
    st.run();
    st.reset();
    return id;
}

// Copies the first row, if there is one, before the reset ends the result it is read from. Further
// rows would be ignored, so it suits look-ups that match at most one user.
std::optional<UserRow> oneUser(SqlStatement& st) {
    std::optional<UserRow> out;
    if (st.step())
        out = readUser(st);
    st.reset();
    return out;
}

} // namespace

Store::Store(SqlConnection& db) : db_(db) {}

std::optional<UserRow> Store::userById(std::int64_t id) {
    static const std::string sql = selectUsers("FROM users WHERE user_id = ?1");
    SqlStatement& st = db_.prepare(sql);
    st.bind(1, id);
    return oneUser(st);
}

// Returns the rows in rising id order, not in argument order: lockUsers(9, 4) gives 4, then 9. An
// id without a row is left out and equal ids give one row, so the caller has to match rows by id
// and check how many came back.
std::vector<UserRow> Store::lockUsers(std::int64_t a, std::int64_t b) {
    if (!rowLocks()) {
        // One writer at a time (SQLite): nothing to lock, and two look-ups by key cost less than
        // the IN list (a temporary index) and its ordering.
        std::vector<UserRow> out;
        for (std::int64_t id : {std::min(a, b), std::max(a, b)}) {
            // With a equal to b the second look-up finds the id just added and drops it, as the IN
            // list of the other branch does.
            if (auto u = userById(id); u && (out.empty() || out.back().id != id))
                out.push_back(std::move(*u));
        }
        return out;
    }
    // The order also decides which row is locked first. Two transactions that want users 4 and 9
    // both start with 4, so one waits for the other; locking in opposite orders could deadlock
    // them.
    static const std::string plain =
        selectUsers("FROM users WHERE user_id IN (?1, ?2) ORDER BY user_id");
    static const std::string locked = plain + " FOR UPDATE";
    SqlStatement& st = db_.prepare(rowLocks() ? locked : plain);
    st.bind(1, a).bind(2, b);
    std::vector<UserRow> out;
    while (st.step())
        out.push_back(readUser(st));
    st.reset();
    return out;
}

// Has to run inside a transaction and before the reads it is meant to protect. Outside one, the
// lock would end with its own statement. It holds back only others that ask for the same key, not
// ordinary reads or writes.
void Store::lockWorld() {
    if (!rowLocks())
        return;
    // A transaction-wide advisory lock: released by the commit or the rollback.
    SqlStatement& st = db_.prepare("SELECT pg_advisory_xact_lock(?1)");
    st.bind(1, kWorldLockKey);
    st.run();
    st.reset();
}

std::optional<UserRow> Store::playerByName(const std::string& name) {
    static const std::string sql = selectUsers("FROM users WHERE type = '1' AND name = ?1");
    SqlStatement& st = db_.prepare(sql);
    st.bind(1, name);
    return oneUser(st);
}

// Gives an empty string when the user doesn't exist, so a caller cannot tell that from an empty
// stored hash.
std::string Store::passwordHash(std::int64_t userId) {
    SqlStatement& st = db_.prepare("SELECT pass_hash FROM users WHERE user_id = ?1");
    st.bind(1, userId);
    std::string out;
    if (st.step())
        out = st.getText(0);
    st.reset();
    return out;
}

// Takes the user by value because type and rank are overwritten here, whatever the caller set; the
// id comes from the database.
std::int64_t Store::insertPlayer(UserRow user, const std::string& passHash) {
    user.type = std::string(kTypePlayer); // a move: GCC 12 misreads the char* assign (-Wrestrict)
    // A new player starts in last place: with 5 players he gets rank 6. Another player inserted
    // between this count and the insert would end up with the same rank, so the two steps must not
    // interleave with another registration.
    user.rank = playerCount() + 1;
    SqlStatement& st = db_.prepare(
        "INSERT INTO users (type, name, monster_type, img, info, exp, point, site_x, site_y, "
        "pos_x, pos_y, level, rank, ad, ap, def, dex, hp, cd, safe_cd, gold, base_level, "
        "dead_until, slot, pass_hash) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
        "?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25) RETURNING user_id");
    // bindUser fills ?1 to ?24 and returns the next free number, 25, which is the password hash. A
    // new user column has to be added to bindUser and to the column lists of the statements that
    // use it, in the same order.
    int p = bindUser(st, user, 1);
    st.bind(p, passHash);
    return insertedId(st);
}

// Unlike insertPlayer, it stores type and rank as given and names no pass_hash, which leaves that
// column at its default.
std::int64_t Store::insertMonster(const UserRow& monster) {
    SqlStatement& st = db_.prepare(
        "INSERT INTO users (type, name, monster_type, img, info, exp, point, site_x, site_y, "
        "pos_x, pos_y, level, rank, ad, ap, def, dex, hp, cd, safe_cd, gold, base_level, "
        "dead_until, slot) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
        "?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24) RETURNING user_id");
    bindUser(st, monster, 1);
    return insertedId(st);
}

// Writes every column bindUser knows, so the row must be completely filled; the password hash
// isn't touched. An id that matches no row changes nothing and raises no error.
void Store::saveUser(const UserRow& u) {
    SqlStatement& st = db_.prepare(
        "UPDATE users SET type = ?1, name = ?2, monster_type = ?3, img = ?4, info = ?5, exp = ?6, "
        "point = ?7, site_x = ?8, site_y = ?9, pos_x = ?10, pos_y = ?11, level = ?12, rank = ?13, "
        "ad = ?14, ap = ?15, def = ?16, dex = ?17, hp = ?18, cd = ?19, safe_cd = ?20, gold = ?21, "
        "base_level = ?22, dead_until = ?23, slot = ?24 WHERE user_id = ?25");
    int p = bindUser(st, u, 1);
    st.bind(p, u.id);
    st.run();
    st.reset();
}

// The shorter save for the common case where type, name and site stay as they were; `before` is
// the row as it was read. Only those fields and the id are compared: the other columns are written
// whether they changed or not.
void Store::saveUser(const UserRow& u, const UserRow& before) {
    // The short statement has no columns for these fields, so a change in one of them would be
    // lost without the full save.
    if (u.id != before.id || u.type != before.type || u.name != before.name ||
        u.siteX != before.siteX || u.siteY != before.siteY) {
        saveUser(u);
        return;
    }
    SqlStatement& st = db_.prepare(
        "UPDATE users SET monster_type = ?1, img = ?2, info = ?3, exp = ?4, point = ?5, "
        "pos_x = ?6, pos_y = ?7, level = ?8, rank = ?9, ad = ?10, ap = ?11, def = ?12, dex = ?13, "
        "hp = ?14, cd = ?15, safe_cd = ?16, gold = ?17, base_level = ?18, dead_until = ?19, "
        "slot = ?20 WHERE user_id = ?21");
    int p = 1;
    for (std::string_view text :
         {std::string_view(u.monsterType), std::string_view(u.img), std::string_view(u.info)})
        st.bind(p++, text);
    // The order must follow the SET list. Three texts took ?1 to ?3, these seventeen numbers take
    // ?4 to ?20, and the id is left for ?21.
    for (std::int64_t v :
         {std::int64_t(u.exp), std::int64_t(u.point), std::int64_t(u.posX), std::int64_t(u.posY),
          std::int64_t(u.level), std::int64_t(u.rank), std::int64_t(u.ad), std::int64_t(u.ap),
          std::int64_t(u.def), std::int64_t(u.dex), std::int64_t(u.hp), u.cd, u.safeCd,
          std::int64_t(u.gold), std::int64_t(u.baseLevel), u.deadUntil, std::int64_t(u.slot)})
        st.bind(p++, v);
    st.bind(p, u.id);
    st.run();
    st.reset();
}

// Players are listed whatever their state, a beaten monster only once its time is up: with
// dead_until 160 it is missing at 159 and back at 160. Sorting by type puts players ("1") before
// monsters ("2"), and user_id keeps the order steady between calls.
std::vector<UserRow> Store::usersOnSite(int x, int y, std::int64_t now) {
    static const std::string sql =
        selectUsers("FROM users WHERE site_x = ?1 AND site_y = ?2 AND "
                    "(type = '1' OR dead_until <= ?3) ORDER BY type, user_id");
    SqlStatement& st = db_.prepare(sql);
    st.bind(1, x).bind(2, y).bind(3, now);
    std::vector<UserRow> out;
    while (st.step())
        out.push_back(readUser(st));
    st.reset();
    return out;
}

// Best rank first, as rank 1 is the top. With fewer players than the limit, the list is just
// shorter.
std::vector<UserRow> Store::topPlayers(int limit) {
    static const std::string sql =
        selectUsers("FROM users WHERE type = '1' ORDER BY rank LIMIT ?1");
    SqlStatement& st = db_.prepare(sql);
    st.bind(1, limit);
    std::vector<UserRow> out;
    while (st.step())
        out.push_back(readUser(st));
    st.reset();
    return out;
}

int Store::playerCount() {
    SqlStatement& st = db_.prepare("SELECT COUNT(*) FROM users WHERE type = '1'");
    // COUNT gives one row even for an empty table, so the result of step() needs no check.
    st.step();
    int n = static_cast<int>(st.getInt(0));
    st.reset();
    return n;
}

std::vector<MapRow> Store::allMaps() {
    static const std::string sql =
        std::string("SELECT ") + kMapColumns + " FROM maps ORDER BY map_id";
    SqlStatement& st = db_.prepare(sql);
    std::vector<MapRow> out;
    while (st.step())
        out.push_back(readMap(st));
    st.reset();
    return out;
}

std::optional<MapRow> Store::mapAt(int x, int y) {
    static const std::string sql =
        std::string("SELECT ") + kMapColumns + " FROM maps WHERE site_x = ?1 AND site_y = ?2";
    SqlStatement& st = db_.prepare(sql);
    st.bind(1, x).bind(2, y);
    std::optional<MapRow> out;
    if (st.step())
        out = readMap(st);
    st.reset();
    return out;
}

// The database assigns the map's id and returns it; an id already in `m` isn't used.
std::int64_t Store::insertMap(const MapRow& m) {
    SqlStatement& st = db_.prepare("INSERT INTO maps (site_x, site_y, name, info, img, bgm, owner) "
                                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) RETURNING map_id");
    st.bind(1, m.x).bind(2, m.y).bind(3, m.name).bind(4, m.info).bind(5, m.img).bind(6, m.bgm);
    st.bind(7, m.owner);
    return insertedId(st);
}

int Store::mapCount() {
    SqlStatement& st = db_.prepare("SELECT COUNT(*) FROM maps");
    st.step();
    int n = static_cast<int>(st.getInt(0));
    st.reset();
    return n;
}

void Store::insertSession(const std::string& tokenHash, std::int64_t userId, std::int64_t expires) {
    SqlStatement& st =
        db_.prepare("INSERT INTO sessions (token_hash, user_id, expires) VALUES (?1, ?2, ?3)");
    st.bind(1, tokenHash).bind(2, userId).bind(3, expires);
    st.run();
    st.reset();
}

// Returns the expiry along with the user id, the two values SessionCache::remember needs. A
// session that expires at 1000 is found at 999 and no longer at 1000, the same limit the cache
// applies.
std::optional<Store::SessionRow> Store::sessionUser(const std::string& tokenHash,
                                                    std::int64_t now) {
    SqlStatement& st =
        db_.prepare("SELECT user_id, expires FROM sessions WHERE token_hash = ?1 AND expires > ?2");
    st.bind(1, tokenHash).bind(2, now);
    std::optional<SessionRow> out;
    if (st.step())
        out = SessionRow{st.getInt(0), st.getInt(1)};
    st.reset();
    return out;
}

// Finds the session and its player in one statement. An unknown token, an expired session and a
// missing user all give an empty result.
std::optional<UserRow> Store::sessionPlayer(const std::string& tokenHash, std::int64_t now,
                                            bool lock) {
    static const std::string plain =
        selectUsers("FROM sessions s JOIN users u ON u.user_id = s.user_id "
                    "WHERE s.token_hash = ?1 AND s.expires > ?2",
                    "u.");
    // OF u limits the lock to the player's row; a plain FOR UPDATE would lock the session row of
    // the join as well.
    static const std::string locked = plain + " FOR UPDATE OF u";
    SqlStatement& st = db_.prepare(lock && rowLocks() ? locked : plain);
    st.bind(1, tokenHash).bind(2, now);
    return oneUser(st);
}

// The exact opposite of the `expires > now` test in the look-ups, so it removes no session they
// would still accept at the same time.
void Store::purgeSessions(std::int64_t now) {
    SqlStatement& st = db_.prepare("DELETE FROM sessions WHERE expires <= ?1");
    st.bind(1, now);
    st.run();
    st.reset();
}

} // namespace server
