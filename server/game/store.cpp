#include "game/store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>

namespace server {

namespace {

// Advisory lock key of the changes of the world's shape (any number no other lock uses).
constexpr std::int64_t kWorldLockKey = 0x5661726e6f6b01; // "Varnok", 1

constexpr const char* kUserColumns =
    "user_id, type, name, monster_type, img, info, exp, point, site_x, site_y, pos_x, pos_y, "
    "level, rank, ad, ap, def, dex, hp, cd, safe_cd, gold, base_level, dead_until, slot";

// SELECT <user columns> <rest>, built once per statement: the statement cache is keyed by text.
std::string selectUsers(const char* rest, const char* table = "") {
    std::string out = "SELECT ";
    std::string_view cols = kUserColumns;
    for (size_t at = 0; at < cols.size();) {
        size_t comma = cols.find(", ", at);
        out += table;
        out +=
            cols.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        if (comma == std::string_view::npos)
            break;
        out += ", ";
        at = comma + 2;
    }
    out += ' ';
    out += rest;
    return out;
}

constexpr int kUserColumnCount = 25;

// The user whose columns begin at `first`.
UserRow readUser(const SqlStatement& st, int first = 0) {
    UserRow u;
    int c = first;
    u.id = st.getInt(c++);
    u.type = st.getText(c++);
    u.name = st.getText(c++);
    u.monsterType = st.getText(c++);
    u.img = st.getText(c++);
    u.info = st.getText(c++);
    auto i = [&] { return static_cast<int>(st.getInt(c++)); };
    u.exp = i();
    u.point = i();
    u.siteX = i();
    u.siteY = i();
    u.posX = i();
    u.posY = i();
    u.level = i();
    u.rank = i();
    u.ad = i();
    u.ap = i();
    u.def = i();
    u.dex = i();
    u.hp = i();
    u.cd = st.getInt(c++);
    u.safeCd = st.getInt(c++);
    u.gold = i();
    u.baseLevel = i();
    u.deadUntil = st.getInt(c++);
    u.slot = i();
    return u;
}

// The map whose columns begin at `first`.
MapRow readMap(const SqlStatement& st, int first = 0) {
    MapRow m;
    m.id = st.getInt(first);
    m.x = static_cast<int>(st.getInt(first + 1));
    m.y = static_cast<int>(st.getInt(first + 2));
    m.name = st.getText(first + 3);
    m.info = st.getText(first + 4);
    m.img = st.getText(first + 5);
    m.bgm = st.getText(first + 6);
    m.owner = st.getInt(first + 7);
    return m;
}

constexpr const char* kMapColumns = "map_id, site_x, site_y, name, info, img, bgm, owner";

// Binds the columns from `type` to `slot` of a user, starting at parameter `first`.
int bindUser(SqlStatement& st, const UserRow& u, int first) {
    int p = first;
    for (std::string_view text :
         {std::string_view(u.type), std::string_view(u.name), std::string_view(u.monsterType),
          std::string_view(u.img), std::string_view(u.info)})
        st.bind(p++, text);
    for (std::int64_t v :
         {std::int64_t(u.exp), std::int64_t(u.point), std::int64_t(u.siteX), std::int64_t(u.siteY),
          std::int64_t(u.posX), std::int64_t(u.posY), std::int64_t(u.level), std::int64_t(u.rank),
          std::int64_t(u.ad), std::int64_t(u.ap), std::int64_t(u.def), std::int64_t(u.dex),
          std::int64_t(u.hp), u.cd, u.safeCd, std::int64_t(u.gold), std::int64_t(u.baseLevel),
          u.deadUntil, std::int64_t(u.slot)})
        st.bind(p++, v);
    return p;
}

// Runs an INSERT ... RETURNING of one id.
std::int64_t insertedId(SqlStatement& st) {
    if (!st.step())
        throw DbError("an insert returned no id");
    std::int64_t id = st.getInt(0);
    st.run();
    st.reset();
    return id;
}

// A user's row as the JSON object varnok_save_users compares and writes: every column but the
// password hash, numbers as numbers and texts as texts, as PostgreSQL's to_jsonb writes the row.
nlohmann::json userObject(const UserRow& u) {
    return nlohmann::json{{"user_id", u.id},
                          {"type", u.type},
                          {"name", u.name},
                          {"monster_type", u.monsterType},
                          {"img", u.img},
                          {"info", u.info},
                          {"exp", u.exp},
                          {"point", u.point},
                          {"site_x", u.siteX},
                          {"site_y", u.siteY},
                          {"pos_x", u.posX},
                          {"pos_y", u.posY},
                          {"level", u.level},
                          {"rank", u.rank},
                          {"ad", u.ad},
                          {"ap", u.ap},
                          {"def", u.def},
                          {"dex", u.dex},
                          {"hp", u.hp},
                          {"cd", u.cd},
                          {"safe_cd", u.safeCd},
                          {"gold", u.gold},
                          {"base_level", u.baseLevel},
                          {"dead_until", u.deadUntil},
                          {"slot", u.slot}};
}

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

std::vector<UserRow> Store::readUsers(std::int64_t a, std::int64_t b) {
    static const std::string sql =
        selectUsers("FROM users WHERE user_id IN (?1, ?2) ORDER BY user_id");
    SqlStatement& st = db_.prepare(sql);
    st.bind(1, a).bind(2, b);
    std::vector<UserRow> out;
    while (st.step())
        out.push_back(readUser(st));
    st.reset();
    return out;
}

std::vector<UserRow> Store::lockUsers(std::int64_t a, std::int64_t b) {
    if (!rowLocks()) {
        // One writer at a time (SQLite): nothing to lock, and two look-ups by key cost less than
        // the IN list (a temporary index) and its ordering.
        std::vector<UserRow> out;
        for (std::int64_t id : {std::min(a, b), std::max(a, b)}) {
            if (auto u = userById(id); u && (out.empty() || out.back().id != id))
                out.push_back(std::move(*u));
        }
        return out;
    }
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

std::string Store::passwordHash(std::int64_t userId) {
    SqlStatement& st = db_.prepare("SELECT pass_hash FROM users WHERE user_id = ?1");
    st.bind(1, userId);
    std::string out;
    if (st.step())
        out = st.getText(0);
    st.reset();
    return out;
}

std::int64_t Store::insertPlayer(UserRow user, const std::string& passHash) {
    user.type = std::string(kTypePlayer); // a move: GCC 12 misreads the char* assign (-Wrestrict)
    user.rank = playerCount() + 1;
    SqlStatement& st = db_.prepare(
        "INSERT INTO users (type, name, monster_type, img, info, exp, point, site_x, site_y, "
        "pos_x, pos_y, level, rank, ad, ap, def, dex, hp, cd, safe_cd, gold, base_level, "
        "dead_until, slot, pass_hash) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
        "?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25) RETURNING user_id");
    int p = bindUser(st, user, 1);
    st.bind(p, passHash);
    return insertedId(st);
}

std::int64_t Store::insertMonster(const UserRow& monster) {
    SqlStatement& st = db_.prepare(
        "INSERT INTO users (type, name, monster_type, img, info, exp, point, site_x, site_y, "
        "pos_x, pos_y, level, rank, ad, ap, def, dex, hp, cd, safe_cd, gold, base_level, "
        "dead_until, slot) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
        "?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24) RETURNING user_id");
    bindUser(st, monster, 1);
    return insertedId(st);
}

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

void Store::saveUser(const UserRow& u, const UserRow& before) {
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

std::optional<UserRow> Store::sessionPlayer(const std::string& tokenHash, std::int64_t now,
                                            bool lock) {
    static const std::string plain =
        selectUsers("FROM sessions s JOIN users u ON u.user_id = s.user_id "
                    "WHERE s.token_hash = ?1 AND s.expires > ?2",
                    "u.");
    static const std::string locked = plain + " FOR UPDATE OF u";
    SqlStatement& st = db_.prepare(lock && rowLocks() ? locked : plain);
    st.bind(1, tokenHash).bind(2, now);
    return oneUser(st);
}

void Store::purgeSessions(std::int64_t now) {
    SqlStatement& st = db_.prepare("DELETE FROM sessions WHERE expires <= ?1");
    st.bind(1, now);
    st.run();
    st.reset();
}

bool Store::saveChecked(std::initializer_list<CheckedSave> saves) {
    nlohmann::json rows = nlohmann::json::array();
    for (const CheckedSave& s : saves) {
        if (s.before.id != s.after.id)
            throw DbError("a checked save cannot change a user's id");
        rows.push_back({{"before", userObject(s.before)}, {"after", userObject(s.after)}});
    }
    SqlStatement& st = db_.prepare("SELECT varnok_save_users(?1::jsonb)");
    st.bind(1, rows.dump());
    bool saved = false;
    try {
        saved = st.step() && st.getText(0) == "t";
    } catch (const DbError& e) {
        // The statement is its own transaction: lost on the way, it may have been committed.
        if (e.connectionLost())
            throw DbError(std::string(e.what()) + " (whether it was saved is unknown)", "08007");
        throw;
    }
    st.reset();
    return saved;
}

std::optional<Store::SiteView> Store::sessionSite(const std::string& tokenHash, std::int64_t now) {
    // The player's row first (part 0, with the map of his site in the last columns), then the
    // users on that site (part 1) in the order of usersOnSite.
    static const std::string sql = [] {
        std::string me = selectUsers("FROM sessions s JOIN users u ON u.user_id = s.user_id "
                                     "WHERE s.token_hash = ?1 AND s.expires > ?2",
                                     "u.");
        std::string onSite =
            selectUsers("FROM users u JOIN me ON u.site_x = me.site_x AND u.site_y = me.site_y "
                        "WHERE u.type = '1' OR u.dead_until <= ?2",
                        "u.");
        std::string mapColumns;
        for (std::string_view c :
             {"map_id", "site_x", "site_y", "name", "info", "img", "bgm", "owner"})
            mapColumns += std::string(mapColumns.empty() ? "" : ", ") + "m." + std::string(c);
        // "SELECT " of onSite becomes "SELECT 1, "; its map columns are NULLs.
        return "WITH me AS (" + me + ") SELECT 0 AS part, me.*, " + mapColumns +
               " FROM me LEFT JOIN maps m ON m.site_x = me.site_x AND m.site_y = me.site_y "
               "UNION ALL SELECT 1, " +
               onSite.substr(7).insert(onSite.substr(7).find(" FROM "),
                                       ", NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL") +
               " ORDER BY part, type, user_id";
    }();
    SqlStatement& st = db_.prepare(sql);
    st.bind(1, tokenHash).bind(2, now);
    std::optional<SiteView> out;
    while (st.step()) {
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

} // namespace server
