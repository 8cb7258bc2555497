#pragma once
// The endpoints of the game API, independent of HTTP: a request body and a session token in, a
// reply object (and, for a login, a new session token) out. Which endpoints there are, and what
// each needs (a transaction that reads or writes, the session's player, the hashing), is the
// route table (routes.h); the router here serves a row, its handler does the endpoint's work. Every
// change of the game state is one transaction of the storage back end, which keeps two requests
// from interleaving inside a fight, a rank swap or a payment, whether they reach this process or
// another node of the same world (storage/storage.h); the slow password hashing runs outside any
// transaction. Nothing of the world is kept here between requests but the live sessions, which
// never change (session_cache.h).
#include "clock.h"
#include "game/fight.h"
#include "game/game_storage.h"
#include "game/rules.h"
#include "game/session_cache.h"
#include "game/static_tables.h"
#include "security/passwords.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace server {

struct Route;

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
};

class GameService {
public:
    GameService(Storage& storage, StaticTables tables, GameConfig config, Clock clock);

    // Creates the schema and, in a new database, the seeded world.
    void prepare();

    ApiReply handle(const std::string& endpoint, const std::string& body,
                    const std::optional<std::string>& sessionToken);

    const Rules& rules() const { return config_.rules; }
    const StaticTables& tables() const { return tables_; }

    // What a fight's reply tells: the fighters as they were before it, the turns, the outcome.
    struct FightReport {
        UserRow a;
        UserRow b;
        std::vector<FightTurn> turns;
        int exp = 0;
        int levelUp = 0;
        std::int64_t winner = 0;
    };
    // What an endpoint's handler is given, and what it gives back besides its reply object.
    struct Call {
        explicit Call(const nlohmann::json& body) : req(body) {}
        const nlohmann::json& req; // the request body, a JSON object
        // The store of the transaction the router opened; null for a route that hashes, whose
        // handler opens its own transactions around the hashing.
        Store* store = nullptr;
        UserRow me; // the session's player, as much of him as the route asks for
        const std::optional<std::string>* token = nullptr; // the session's, for Player::token
        // Run as in a transaction that locks the rows it changes, instead of a checked save or a
        // one-statement write (one of this call found its rows changed or its checks failing).
        bool lockRows = false;
        // The handler sends its change as one statement (Route::Player::guarded on a database
        // server); `me` is not loaded. When the statement writes nothing, the handler calls
        // runLocked().
        bool single = false;
        std::string text; // the reply already written in client form, when the handler does so
        std::optional<std::string> newToken; // a login's session
        std::optional<FightReport> report;   // a fight's, written as text once the lease is back
    };
    using Handler = nlohmann::json (GameService::*)(Call&);

private:
    friend std::span<const Route> routes(); // the table names the handlers

    nlohmann::json dispatch(const Route& route, const nlohmann::json& req,
                            const std::optional<std::string>& token,
                            std::optional<std::string>& newToken, std::string& text);
    nlohmann::json transact(const Route& route, Call& call,
                            const std::optional<std::string>& token);
    // The player as much as the route asks for, in the transaction of `store`.
    UserRow sessionPlayer(const Route& route, const std::optional<std::string>& token,
                          Store& store);

    // The handlers, one per row of the route table.
    nlohmann::json doRegister(Call& call);
    nlohmann::json doLogin(Call& call);
    // A fight's reply is written as text from the report; a refusal is a reply object.
    nlohmann::json doFight(Call& call);
    nlohmann::json doAddPoint(Call& call);
    nlohmann::json doLevelUp(Call& call);
    nlohmann::json doUpdateInfo(Call& call);
    nlohmann::json doMoveSite(Call& call);
    nlohmann::json doMovePosition(Call& call);
    nlohmann::json doTopRank(Call& call);
    nlohmann::json doCreateMap(Call& call);
    nlohmann::json doRefreshMap(Call& call);
    nlohmann::json doGetSite(Call& call);

    // The stored form of a picture URL on the image site; a -1 failure naming `member` otherwise.
    std::string picture(const std::string& url, const char* member) const;
    // The player of the session; `lock`: his row stays locked until the transaction ends.
    UserRow requireSession(const std::optional<std::string>& token, Store& store, bool lock);
    // The digest of a session token under which its session is stored; a -10 failure for a
    // token that cannot be one.
    std::string sessionDigest(const std::optional<std::string>& token) const;
    // Only the id of the session's player (the session cache, else one look-up).
    std::int64_t sessionUserId(const std::optional<std::string>& token, Store& store);
    void spawnMonsters(Store& store, int x, int y);
    void seedWorld(Store& store);

    nlohmann::json userJson(const UserRow& u) const;
    nlohmann::json mapJson(const MapRow& m) const;
    nlohmann::json siteContent(Store& store, int x, int y);
    // The same from what the store read (the site x,y).
    nlohmann::json siteJson(const Store::SiteView& view, int x, int y) const;
    // The same, written as client text at once.
    std::string siteText(int x, int y, Store& store);
    // The same on a read-only connection, written once per snapshot and second.
    std::string memoSiteText(int x, int y, Store& store);
    nlohmann::json mapSummaries(Store& store);
    std::int64_t now() const;
    // The fresh monsters of a new site.
    std::vector<UserRow> newMonsters(int x, int y) const;

    GameStorage storage_;
    StaticTables tables_;
    GameConfig config_;
    Clock clock_;
    std::mutex rngMutex_; // requests run on many threads at once
    std::mt19937_64 rng_;
    std::string dummyHash_;       // verified against for unknown names, so timing tells nothing
    std::vector<int> expToLeave_; // by level, from 1 (StaticTables::expToLeave)
    SessionCache sessions_;
};

} // namespace server
