#pragma once
// The game's tables in SQLite: users (players and monsters), maps and sessions. The schema is
// created and migrated here; every statement is prepared and bound.
#include "db/database.h"

#include <cstdint>
#include <optional>
#include <string>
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
    explicit Store(Database& db);

    // Creates or upgrades the schema; returns true when the database was new.
    bool migrate();

    std::optional<UserRow> userById(std::int64_t id);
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
    std::optional<std::int64_t> sessionUser(const std::string& tokenHash, std::int64_t now);
    // The user of a live session, in one statement.
    std::optional<UserRow> sessionPlayer(const std::string& tokenHash, std::int64_t now);
    void purgeSessions(std::int64_t now);

private:
    Database& db_;
};

} // namespace server
