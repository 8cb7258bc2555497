#pragma once
// The twelve endpoints of the game API, independent of HTTP: a request body and a session token
// in, a reply object (and, for a login, a new session token) out. One mutex serialises every
// change of the game state, so two players' requests never interleave inside a fight, a rank swap
// or a payment; the slow password hashing runs outside it.
#include "clock.h"
#include "db/database.h"
#include "game/reader_pool.h"
#include "game/rules.h"
#include "game/static_tables.h"
#include "game/store.h"
#include "security/passwords.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>

namespace server {

// Result codes other than success (1). Every failure reply also holds `error`, a plain text.
namespace code {
inline constexpr int ok = 1;
inline constexpr int badRequest = -1;
inline constexpr int monsterBeaten = -2;
inline constexpr int targetLeft = -3;
inline constexpr int targetProtected = -4;
inline constexpr int nameTaken = -5;
inline constexpr int wrongLogin = -6;
inline constexpr int selfChallenge = -7;
inline constexpr int notEnoughPoints = -8;
inline constexpr int cannotLevelUp = -9;
inline constexpr int notLoggedIn = -10;
inline constexpr int badSite = -11;
inline constexpr int siteTaken = -12;
inline constexpr int notEnoughGold = -13;
inline constexpr int unknownEndpoint = -404;
inline constexpr int coolingDown = -101;
inline constexpr int internal = -500;
inline constexpr int busy = -503; // registration or login: too many at once, try again
} // namespace code

struct ApiReply {
    nlohmann::json body;
    std::string text; // when set, the reply already written in client form (instead of body)
    std::optional<std::string> newSessionToken; // set by a successful login
};

struct GameConfig {
    Rules rules;
    std::string imgPrefix = "http://127.0.0.1:8080/pics/";
    HashCost hashCost = HashCost::Interactive;
    std::optional<std::uint64_t> seed; // fight randomness; random when unset
    // The folder the image site serves: a picture URL under the prefix must name a file there.
    // Empty: not checked (the pictures live elsewhere).
    std::filesystem::path pics;
    // The database file, for read-only connections beside the main one (map/get reads there,
    // outside the game's lock). Empty: every call uses the main connection under the lock.
    std::string readerPath;
};

class GameService {
public:
    GameService(Database& db, StaticTables tables, GameConfig config, Clock clock);

    // Creates the schema and, in a new database, the seeded world.
    void prepare();

    ApiReply handle(const std::string& endpoint, const std::string& body,
                    const std::optional<std::string>& sessionToken);

    const Rules& rules() const { return config_.rules; }
    const StaticTables& tables() const { return tables_; }

private:
    struct Failure {
        int code;
        std::string message;
    };

    nlohmann::json dispatch(const std::string& endpoint, const nlohmann::json& req,
                            const std::optional<std::string>& token,
                            std::optional<std::string>& newToken, std::string& text);
    nlohmann::json doRegister(const nlohmann::json& req);
    nlohmann::json doLogin(const nlohmann::json& req, std::optional<std::string>& newToken);
    // A fight's reply is written as text; a refusal is a reply object.
    nlohmann::json doFight(UserRow& me, const nlohmann::json& req, std::string& text);
    nlohmann::json doAddPoint(UserRow& me, const nlohmann::json& req);
    nlohmann::json doLevelUp(UserRow& me);
    nlohmann::json doUpdateInfo(UserRow& me, const nlohmann::json& req);
    nlohmann::json doMoveSite(UserRow& me, const nlohmann::json& req);
    nlohmann::json doMovePosition(UserRow& me, const nlohmann::json& req);
    nlohmann::json doTopRank();
    nlohmann::json doCreateMap(UserRow& me, const nlohmann::json& req);
    nlohmann::json doRefreshMap(const UserRow& me);

    // The stored form of a picture URL on the image site; a -1 failure naming `member` otherwise.
    std::string picture(const std::string& url, const char* member) const;
    UserRow requireSession(const std::optional<std::string>& token, Store& store);
    void spawnMonsters(int x, int y);
    void seedWorld();

    nlohmann::json userJson(const UserRow& u) const;
    nlohmann::json mapJson(const MapRow& m) const;
    nlohmann::json siteContent(int x, int y);
    // The same, written as client text at once.
    std::string siteText(int x, int y, Store& store);
    // map/get on a reader connection, without the lock.
    std::string readSite(const std::optional<std::string>& token);
    nlohmann::json mapSummaries();
    std::int64_t now() const;

    Database& db_;
    Store store_;
    StaticTables tables_;
    GameConfig config_;
    Clock clock_;
    std::mutex mutex_;
    std::unique_ptr<ReaderPool> readers_;
    std::mt19937_64 rng_;
    std::string dummyHash_; // verified against for unknown names, so timing tells nothing
};

} // namespace server
