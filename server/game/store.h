#pragma once
// The game's tables: users (players and monsters), maps and sessions, on one connection of either
// back end (SQLite or PostgreSQL). Every statement is prepared and bound. The tables are those of
// storage/schema.h.
#include "storage/sql.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

inline constexpr const char* kTypePlayer = "1";
inline constexpr const char* kTypeMonster = "2";

struct UserRow {
    std::int64_t id = 0;
    std::string type = kTypePlayer;
    std::string name;
    std::string monsterType;
    std::string img; // path under the image site, without its prefix
    std::string info;
    int exp = 0;
    int point = 0;
    int siteX = 0;
    int siteY = 0;
    int posX = 0;
    int posY = 0;
    int level = 1;
    int rank = 0;
    int ad = 0;
    int ap = 0;
    int def = 0;
    int dex = 0;
    int hp = 0;
    std::int64_t cd = 0;     // server second at which the action cool-down ends
    std::int64_t safeCd = 0; // server second until which the user cannot be challenged
    int gold = 0;
    int baseLevel = 0;          // monsters: the level they come back at
    std::int64_t deadUntil = 0; // monsters: beaten until this second
    int slot = 0;               // monsters: place on their map
    // The row's version as read, where the back end keeps one (PostgreSQL: the xmin of the row,
    // which every write of it changes): what a checked save compares. Empty elsewhere.
    std::string version;

    bool isMonster() const { return type == kTypeMonster; }
};

struct MapRow {
    std::int64_t id = 0;
    int x = 0;
    int y = 0;
    std::string name;
    std::string info;
    std::string img; // path under the image site, without its prefix
    std::string bgm = "0";
    std::int64_t owner = 0; // 0 for the seeded world
};

class Store {
public:
    explicit Store(SqlConnection& db);

    SqlConnection& connection() { return db_; }

    std::optional<UserRow> userById(std::int64_t id);
    // Both users, by id, as they stand (no lock), in one statement, with their versions; missing
    // users are left out. PostgreSQL only (the reads of a checked save).
    std::vector<UserRow> readUsers(std::int64_t a, std::int64_t b);
    // Both users, by id, each locked until the transaction ends where the back end has row locks
    // (PostgreSQL: FOR UPDATE). The rows are locked in the order of their ids, so two transactions
    // locking the same two users can never wait for one another. Missing users are left out.
    std::vector<UserRow> lockUsers(std::int64_t a, std::int64_t b);
    // Serialises, for the rest of the transaction, what changes the world's shape: registrations
    // (a new player's rank is the number of players) and new maps (one per site). Nothing to do
    // where writers are serialised anyway (SQLite).
    void lockWorld();
    std::optional<UserRow> playerByName(const std::string& name);
    std::string passwordHash(std::int64_t userId);
    // Inserts a player at the bottom of the ranking; returns its id.
    std::int64_t insertPlayer(UserRow user, const std::string& passHash);
    std::int64_t insertMonster(const UserRow& monster);
    void saveUser(const UserRow& user);
    // The same for a user whose kind, name and site are still those of `before` (a fight, a move
    // on the site): leaves those columns, and so their indexes, untouched.
    void saveUser(const UserRow& user, const UserRow& before);
    // Players on the site and the monsters there that are not beaten at `now`.
    std::vector<UserRow> usersOnSite(int x, int y, std::int64_t now);
    std::vector<UserRow> topPlayers(int limit);
    int playerCount();

    std::vector<MapRow> allMaps();
    std::optional<MapRow> mapAt(int x, int y);
    std::int64_t insertMap(const MapRow& map);
    int mapCount();

    void insertSession(const std::string& tokenHash, std::int64_t userId, std::int64_t expires);
    struct SessionRow {
        std::int64_t userId = 0;
        std::int64_t expires = 0;
    };
    // The session when it is live at `now`.
    std::optional<SessionRow> sessionUser(const std::string& tokenHash, std::int64_t now);
    // The user of a live session, in one statement; `lock`: his row is locked as by lockUsers.
    std::optional<UserRow> sessionPlayer(const std::string& tokenHash, std::int64_t now,
                                         bool lock = false);
    void purgeSessions(std::int64_t now);

    // Where the back end has row locks (PostgreSQL), a write can be a checked save instead of a
    // transaction that waits on this node between its statements: the node reads the rows as
    // they stand (readUsers), works out the change (the game's rules, here), and saveChecked sends
    // it whole. The database is a server of its own (PostgreSQL), each statement a round trip.
    bool remote() const { return rowLocks(); }
    struct CheckedSave {
        const UserRow& before; // as read, with its version
        const UserRow& after;  // as it is to be written
    };
    // One statement: locks the rows in the order of their ids, and writes every `after` only when
    // every row is still the version of its `before`; false, with nothing written, when one
    // changed or went in between (the caller reads them again).
    bool saveChecked(std::initializer_list<CheckedSave> saves);

    // ---- calls that are one statement on a database server (PostgreSQL only) ----------------
    // Each finds the player by a live session (`tokenHash`, `now`) and changes him only where the
    // game's checks for the call hold, in the same statement, answering with what the call shows.
    // None (or false) when it wrote nothing: no live session, or a check did not hold; the game
    // service then runs the call in a transaction on his locked row, which says why.
    struct StatGain {
        int ad = 0;
        int ap = 0;
        int def = 0;
        int dex = 0;
        int hp = 0;
    };
    bool setInfo(const std::string& tokenHash, std::int64_t now, const std::string& info);
    bool setPosition(const std::string& tokenHash, std::int64_t now, int x, int y);
    // Spends `used` free points (he has as many) for `gain`; the player as he is then.
    std::optional<UserRow> spendPoints(const std::string& tokenHash, std::int64_t now, int used,
                                       const StatGain& gain);
    // One level up, when his experience reaches expToLeave[level - 1] (which is above 0): that
    // much experience for `gain` and `points` free points; the player as he is then.
    std::optional<UserRow> levelUp(const std::string& tokenHash, std::int64_t now,
                                   const std::vector<int>& expToLeave, const StatGain& gain,
                                   int points);
    // The player, the map at his site (none when the row is missing) and the users there (those
    // of usersOnSite, him among them).
    struct SiteView {
        UserRow me;
        std::optional<MapRow> map;
        std::vector<UserRow> users;
    };
    // A walk to the site x,y when his cool-down has ended at `now`, the site is next to his and
    // holds a map: he stands at pos,pos with his cool-down until `cdUntil`. What he sees there.
    std::optional<SiteView> moveToSite(const std::string& tokenHash, std::int64_t now, int x, int y,
                                       int pos, std::int64_t cdUntil);
    // A new map next to his site, when it is free and he has `cost` gold: the map (with its id and
    // him as its owner) and `monsters` on it, the gold paid. The map and the player then.
    struct NewMap {
        MapRow map;
        UserRow owner;
    };
    std::optional<NewMap> addMap(const std::string& tokenHash, std::int64_t now, const MapRow& map,
                                 int cost, const std::vector<UserRow>& monsters);

    // What map/get shows, in one statement: the player of a live session, the map at his site and
    // the users there (those of usersOnSite). None when the session is unknown or has expired or
    // its player is gone. PostgreSQL only: SQLite reads it statement by statement, memoised.
    std::optional<SiteView> sessionSite(const std::string& tokenHash, std::int64_t now);

    // Replies written from this connection's reads, kept with the connection while its snapshot
    // stays the same (SqlConnection::Memo); see GameService::memoSiteText.
    using Memo = SqlConnection::Memo;
    Memo& memo() { return db_.memo(); }

private:
    bool rowLocks() const { return db_.dialect() == SqlDialect::postgresql; }
    SqlConnection& db_;
};

} // namespace server
