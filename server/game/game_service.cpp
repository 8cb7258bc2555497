/*
 * Answers the game's requests: a JSON body and an optional session token go in, and a JSON object
 * or ready-written text comes out. A request passes from handle, which turns thrown failures into
 * replies, to dispatch, which runs it again when the database or a handler asks for that, and on
 * to transact, which leases a store, opens a transaction and loads the player before calling the
 * handler. Handlers pass their results back through the Call, and refuse by throwing. Several have
 * two paths, one that leaves checks and change to a single store statement and one that works on
 * loaded rows; both must keep the same rules. The random generator, the session cache and the
 * dummy hash are shared between requests, and prepare has to run before logins are served.
 */
#include "game/game_service.h"

#include "game/checks.h"
#include "game/fight.h"
#include "game/monsters.h"
#include "game/reply_writer.h"
#include "game/routes.h"
#include "game/world_seed.h"
#include "security/random_token.h"
#include "util/resolve_under.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace server {

using nlohmann::json;

namespace {

// Text limits count code points, as checkText does, not bytes: a name of 16 two-byte letters
// passes although it takes 32 bytes.
constexpr size_t kNameChars = 16;
constexpr size_t kInfoChars = 200;
constexpr size_t kMapNameChars = 20;
// Bounds of a position that a client may send. kRandomPosition has to stay outside them, so that a
// stored -1000 can only come from the server: doMovePosition refuses "-1000,5" because -1000 is
// below -260.
constexpr int kPositionMin = -260;
constexpr int kPositionMax = 10000;
constexpr int kRandomPosition = -1000; // below -260: the client places the portrait at random

// A refusal meant for the client: handle sends both code and message back as they are, so the
// message must be fit for a player to read. Since it derives from std::runtime_error, a handler
// for std::exception placed before the one for ApiFailure would swallow it.
class ApiFailure : public std::runtime_error {
public:
    ApiFailure(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// Being noreturn, it lets callers dereference an optional or use an iterator right after the check
// that calls it.
[[noreturn]] void fail(int code, const std::string& message) {
    throw ApiFailure(code, message);
}

// Thrown by a handler whose one-statement write wrote nothing: the call runs again on the
// player's locked row, where the checks say why (or pass on what he became meanwhile).
struct RunLocked {};

// Only for a call with call.single set. On the second run single is false, the player's row is
// loaded and locked, and the handler takes its other path, whose checks name the reason.
[[noreturn]] void runLocked() {
    throw RunLocked{};
}

// Thrown by a handler whose checked save found a row changed since it was read.
struct SaveRaced {};

json failure(int code, const std::string& message) {
    return json{{"s", code}, {"error", message}};
}

// An absent member and a JSON null get the same refusal. An empty text passes, so callers that
// need content must check it themselves.
std::string textMember(const json& req, const char* name) {
    auto it = req.find(name);
    if (it == req.end() || it->is_null())
        fail(code::badRequest, std::string(name) + " is missing");
    if (!it->is_string())
        fail(code::badRequest, std::string(name) + " must be a text");
    return it->get<std::string>();
}

// The reason from checkText is appended to the member's name, so it has to read as the rest of a
// sentence.
std::string checkedText(const json& req, const char* name, size_t maxChars, bool allowEmpty) {
    std::string value = textMember(req, name);
    std::string why;
    if (!checkText(value, maxChars, allowEmpty, why))
        fail(code::badRequest, std::string(name) + " " + why);
    return value;
}

// Both bounds are inclusive. A float with a whole value is accepted: 5.0 gives 5, while 5.5 is
// refused and so is the text "5".
int intMember(const json& req, const char* name, int min, int max) {
    auto it = req.find(name);
    if (it == req.end() || it->is_null())
        fail(code::badRequest, std::string(name) + " is missing");
    double v = 0;
    // Unsigned and signed values are read by their own type before the conversion. Rounding to
    // double touches only magnitudes above 2^53, far beyond what an int bound can be, so the range
    // check comes out the same.
    if (it->is_number_integer()) {
        // Compare as 64-bit so that huge values cannot wrap.
        auto iv = it->is_number_unsigned() ? static_cast<double>(it->get<std::uint64_t>())
                                           : static_cast<double>(it->get<std::int64_t>());
        v = iv;
    } else if (it->is_number_float()) {
        v = it->get<double>();
        if (!std::isfinite(v) || v != std::floor(v))
            fail(code::badRequest, std::string(name) + " must be a whole number");
    } else {
        fail(code::badRequest, std::string(name) + " must be a number");
    }
    // The check must come before the cast, since converting a double outside the range of int is
    // undefined behaviour.
    if (v < min || v > max)
        fail(code::badRequest, std::string(name) + " must lie between " + std::to_string(min) +
                                   " and " + std::to_string(max));
    return static_cast<int>(v);
}

// A user id arrives as a text of digits, or as a number.
std::int64_t idMember(const json& req, const char* name) {
    auto it = req.find(name);
    if (it == req.end() || it->is_null())
        fail(code::badRequest, std::string(name) + " is missing");
    if (it->is_number_integer()) {
        if (it->is_number_unsigned() || it->get<std::int64_t>() > 0) {
            // A number above 10^12 is well formed but answered like a target that is not there,
            // and it is caught here before the read as a signed 64-bit value.
            if (it->is_number_unsigned() && it->get<std::uint64_t>() > 1'000'000'000'000ULL)
                fail(code::targetLeft, "no such user");
            return it->get<std::int64_t>();
        }
        fail(code::badRequest, std::string(name) + " must be a positive id");
    }
    if (!it->is_string())
        fail(code::badRequest, std::string(name) + " must be a text");
    const std::string s = it->get<std::string>();
    // Leading zeros are refused, so an id has one spelling only: "7" passes and "007" does not.
    // With at most twelve digits, the largest being 999999999999, std::stoll can neither overflow
    // nor find a stray character.
    if (s.empty() || s.size() > 12 || s[0] == '0' ||
        s.find_first_not_of("0123456789") != std::string::npos)
        fail(code::badRequest, std::string(name) + " must be a user id");
    return std::stoll(s);
}

// Adds the row's gain once per point: a row with ad 2 and hp 5 and a count of 3 raises ad by 6 and
// hp by 15. gainOf computes the same sums for the single-statement path, so a change to one must
// be made in the other.
void applyPoints(UserRow& u, const PointRow& row, int count) {
    u.ad += row.ad * count;
    u.ap += row.ap * count;
    u.def += row.def * count;
    u.dex += row.dex * count;
    u.hp += row.hp * count;
}

// What `count` of each row add up to.
Store::StatGain gainOf(std::initializer_list<std::pair<const PointRow&, int>> rows) {
    Store::StatGain g;
    for (const auto& [row, count] : rows) {
        g.ad += row.ad * count;
        g.ap += row.ap * count;
        g.def += row.def * count;
        g.dex += row.dex * count;
        g.hp += row.hp * count;
    }
    return g;
}

// True for a distance of exactly one step along one axis. From 3,4 the site 3,5 gives 0 + 1 = 1
// and passes; the diagonal 4,5 gives 2 and the site itself gives 0, so both fail.
bool neighbours(int ax, int ay, int bx, int by) {
    return std::abs(ax - bx) + std::abs(ay - by) == 1;
}

} // namespace

GameService::GameService(Storage& storage, StaticTables tables, GameConfig config, Clock clock)
    : storage_(storage), tables_(std::move(tables)), config_(std::move(config)),
      clock_(std::move(clock)) {
    // A configured seed makes the sequence of random draws repeatable. Without one, two draws of
    // the random device are joined into a 64-bit seed.
    if (config_.seed) {
        rng_.seed(*config_.seed);
    } else {
        std::random_device rd;
        rng_.seed((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    }
    // Index 0 holds the experience needed to leave level 1, and the cap itself has no entry: a cap
    // of 3 gives two entries, for levels 1 and 2. doLevelUp hands the list to the store, which has
    // no access to the tables here.
    for (int level = 1; level < tables_.levelCap(); ++level)
        expToLeave_.push_back(tables_.expToLeave(level));
}

void GameService::prepare() {
    storage_.prepare([this](Store& store) { seedWorld(store); });
    // doLogin verifies against this hash when a name is unknown. It is made at the configured cost
    // so that such a login does the same hashing work as one with a known name.
    dummyHash_ = hashPassword(randomToken(), config_.hashCost);
}

// Whole seconds, cut off from the clock's thousandths: 5999 becomes 5. Cool-downs, protection,
// respawn times and session expiry are all set and compared in this unit.
std::int64_t GameService::now() const {
    return clock_() / 1000;
}

ApiReply GameService::handle(const std::string& endpoint, const std::string& body,
                             const std::optional<std::string>& sessionToken) {
    ApiReply reply;
    // With exceptions turned off, a malformed body yields a discarded value instead of a throw.
    // Valid JSON that is not an object, such as a list, is refused too, because the handlers look
    // members up by name.
    json req = json::parse(body, nullptr, false);
    if (req.is_discarded() || !req.is_object()) {
        reply.body = failure(code::badRequest, "the request body is not a JSON object");
        return reply;
    }
    try {
        const Route* route = findRoute(endpoint);
        if (!route)
            fail(code::unknownEndpoint, "no such endpoint: " + endpoint);
        reply.body = dispatch(*route, req, sessionToken, reply.newSessionToken, reply.text);
    } catch (const ApiFailure& f) {
        reply.body = failure(f.code(), f.what());
        reply.newSessionToken.reset();
        reply.text.clear();
    } catch (const std::exception& e) {
        // The exception's text goes to the log only; the client gets a general message. RunLocked
        // and SaveRaced are not derived from std::exception and would pass through here, so
        // dispatch has to consume them.
        std::cerr << "varnok-server: " << endpoint << " failed: " << e.what() << "\n";
        reply.body = failure(code::internal, "the server could not complete the request");
        reply.newSessionToken.reset();
        reply.text.clear();
    }
    return reply;
}

json GameService::dispatch(const Route& route, const json& req,
                           const std::optional<std::string>& token,
                           std::optional<std::string>& newToken, std::string& text) {
    // A transaction that the database aborted to resolve a conflict with another one (two nodes
    // locking the same rows), or whose connection broke before its commit (the database
    // restarted), did nothing; it is run again from the start, on a new connection.
    // A checked save that found its rows changed (another fight of the same fighter won the
    // race) reads them again and works the fight out once more (two round trips); after a second
    // race in a row it runs with the rows locked, as on a single database: under contention (many
    // players on one monster) it then waits its turn instead of racing again.
    constexpr int kAttempts = 5;
    // The first lost race leaves races at 1 and the rows unlocked; the second brings it to 2, and
    // the third run locks them. A locked fight does not use the checked save, so it cannot race
    // again, and the loop ends without a limit of its own for races.
    constexpr int kRacesBeforeLocking = 2;
    bool lockRows = false;
    int races = 0;
    for (int attempt = 1;; ++attempt) {
        try {
            // Each attempt starts with a fresh Call, so no player row, report or token of a failed
            // run reaches the next one. Text and token are handed out only after the handler, and
            // in transact the commit, have succeeded.
            Call call(req);
            call.lockRows = lockRows;
            // Routes that hash a password bypass transact: their Call has no store and no loaded
            // player, and the handler leases its own connections. That way no connection is held
            // while the slow hash is computed.
            json out = route.hashes ? (this->*route.handler)(call) : transact(route, call, token);
            text = std::move(call.text);
            newToken = std::move(call.newToken);
            return out;
        } catch (const SaveRaced&) {
            lockRows = ++races >= kRacesBeforeLocking;
        } catch (const RunLocked&) {
            // The locked run is the last resort for a refused single statement. A second request
            // for it would repeat without end, so it is raised as an internal error instead.
            if (lockRows)
                throw std::logic_error("a call on locked rows asked to be run locked");
            lockRows = true;
        } catch (const DbError& e) {
            // Errors that are neither retryable nor known to precede the commit are passed on,
            // because a second run could apply a change twice. Races count as attempts as well:
            // after two of them, only two database errors can still be retried before the fifth
            // attempt gives up.
            if (!(e.retryable() || e.lostBeforeCommit()) || attempt >= kAttempts)
                throw;
            // Only a conflict turns locking on. A broken connection says nothing about contention,
            // so it leaves the mode as it was.
            lockRows = lockRows || e.retryable();
        }
    }
}

json GameService::transact(const Route& route, Call& call,
                           const std::optional<std::string>& token) {
    json out;
    {
        GameStorage::Lease lease = storage_.acquire(route.access);
        Store& store = *lease;
        // A write that only knows the player's id sends its change as one checked save on a
        // database server (Route::Player::id): no transaction is held open there.
        // A write that changes only the player is one statement there (Route::Player::guarded).
        const bool checked = route.player == Route::Player::id && store.remote() && !call.lockRows;
        // In this mode the handler's own statement finds the session from its digest, and call.me
        // stays empty. A handler must therefore branch on call.single before it reads me.
        call.single = route.player == Route::Player::guarded && store.remote() && !call.lockRows;
        SqlTransaction tx(store.connection(),
                          route.access == Storage::Access::read || checked || call.single
                              ? SqlConnection::TxKind::read
                              : SqlConnection::TxKind::write);
        call.store = &store;
        call.token = &token;
        if (!call.single) {
            call.me = sessionPlayer(route, token, store);
            out = (this->*route.handler)(call);
        } else {
            try {
                out = (this->*route.handler)(call);
            } catch (const ApiFailure&) {
                // A call refused before its statement (its body): a session that is not live
                // is what it is told first, as where the session is loaded before the body.
                requireSession(token, store, false);
                throw;
            }
        }
        // Reached only when the handler returned; a refusal or database error leaves the block
        // before the commit. The store pointer is cleared because the lease ends with this block.
        tx.commit();
        call.store = nullptr;
    }
    // Written once the lease is given back: the next fight need not wait for it.
    if (const auto& report = call.report)
        call.text = fightText(report->a, report->b, report->turns, report->exp, report->levelUp,
                              report->winner, config_.imgPrefix);
    return out;
}

// Loads as much of the player as the route declares. With none or token the row stays empty and
// the handler deals with the session; with id only the id is filled in, so other fields hold
// defaults until the handler reads them. A guarded route comes here only when it is not run as a
// single statement, and then needs the lock like lockedRow.
UserRow GameService::sessionPlayer(const Route& route, const std::optional<std::string>& token,
                                   Store& store) {
    UserRow me;
    switch (route.player) {
    case Route::Player::none:
    case Route::Player::token:
        break;
    case Route::Player::id:
        me.id = sessionUserId(token, store);
        break;
    case Route::Player::row: {
        auto row = store.userById(sessionUserId(token, store));
        if (!row)
            fail(code::notLoggedIn, "the session's player no longer exists");
        me = std::move(*row);
        break;
    }
    case Route::Player::lockedRow:
    case Route::Player::guarded:
        me = requireSession(token, store, true);
        break;
    }
    return me;
}

// Returns the path relative to the image site, which is what gets stored; userJson and mapJson put
// the prefix back. Whether the picture exists is checked only when a picture directory is
// configured.
std::string GameService::picture(const std::string& url, const char* member) const {
    auto rel = picturePath(url, config_.imgPrefix);
    if (!rel)
        fail(code::badRequest,
             std::string(member) + " must be a picture on the image site " + config_.imgPrefix);
    if (!config_.pics.empty() && !resolveUnder(config_.pics, *rel))
        fail(code::badRequest, std::string(member) + " names no picture of the image site");
    return *rel;
}

// A token of any length but 64 is refused before hashing or a lookup. The store is given the
// digest, not the token itself.
std::string GameService::sessionDigest(const std::optional<std::string>& token) const {
    if (!token || token->size() != 64)
        fail(code::notLoggedIn, "not logged in");
    return tokenDigest(*token);
}

// One lookup finds session and player together. The second lookup runs only after a miss and
// serves to tell a dead session from a player who is gone, so the function returns only with a
// row.
UserRow GameService::requireSession(const std::optional<std::string>& token, Store& store,
                                    bool lock) {
    const std::string digest = sessionDigest(token);
    const std::int64_t t = now();
    if (auto me = store.sessionPlayer(digest, t, lock))
        return std::move(*me);
    if (!store.sessionUser(digest, t))
        fail(code::notLoggedIn, "the session is unknown or has expired; log in again");
    fail(code::notLoggedIn, "the session's player no longer exists");
}

// A hit in the cache costs no database access; a miss reads the session and remembers it along
// with its expiry. The id does not prove that the player still exists, so callers must handle a
// missing row.
std::int64_t GameService::sessionUserId(const std::optional<std::string>& token, Store& store) {
    const std::string digest = sessionDigest(token);
    const std::int64_t t = now();
    if (auto id = sessions_.find(digest, t))
        return *id;
    auto session = store.sessionUser(digest, t);
    if (!session)
        fail(code::notLoggedIn, "the session is unknown or has expired; log in again");
    sessions_.remember(digest, session->userId, session->expires);
    return session->userId;
}

// ---- accounts ----------------------------------------------------------------------------

json GameService::doRegister(Call& call) {
    const json& req = call.req;
    std::string name = checkedText(req, "name", kNameChars, false);
    std::string password = textMember(req, "password");
    if (!isMd5Hex(password))
        fail(code::badRequest, "password must be an MD5 digest of 32 lowercase hex digits");
    std::string img = picture(textMember(req, "img"), "img");
    std::string info = checkedText(req, "info", kInfoChars, true);
    {
        // An early check that spares the hash for a name already taken. The braces give the
        // connection back before the hashing starts.
        GameStorage::Lease lease = storage_.acquire(Storage::Access::read);
        if (lease->playerByName(name))
            fail(code::nameTaken, "the name " + name + " is taken");
    }
    std::string hash = hashPassword(password, config_.hashCost);

    GameStorage::Lease lease = storage_.acquire(Storage::Access::write);
    Store& store = *lease;
    SqlTransaction tx(store.connection());
    // The name may have been taken while the password was hashed, so it is checked again. The lock
    // comes before that check, so that two registrations of one name cannot both find it free and
    // then insert.
    store.lockWorld();
    if (store.playerByName(name))
        fail(code::nameTaken, "the name " + name + " is taken");
    const Rules& r = config_.rules;
    UserRow u;
    u.name = name;
    u.img = img;
    u.info = info;
    u.point = r.startPoint;
    u.gold = r.startGold;
    u.ad = r.startAd;
    u.ap = r.startAp;
    u.def = r.startDef;
    u.dex = r.startDex;
    u.hp = r.startHp;
    u.level = 1;
    u.posX = u.posY = kRandomPosition;
    std::int64_t id = store.insertPlayer(u, hash);
    tx.commit();
    return json{{"s", code::ok}, {"user_id", std::to_string(id)}};
}

json GameService::doLogin(Call& call) {
    const json& req = call.req;
    std::string name = textMember(req, "name");
    std::string password = textMember(req, "password");
    std::string why;
    // A malformed name or digest gets the same answer as a wrong password, without a database
    // lookup.
    if (!checkText(name, kNameChars, false, why) || !isMd5Hex(password)) {
        fail(code::wrongLogin, "wrong name or password");
    }
    std::optional<UserRow> user;
    std::string hash;
    {
        GameStorage::Lease lease = storage_.acquire(Storage::Access::read);
        user = lease->playerByName(name);
        hash = user ? lease->passwordHash(user->id) : dummyHash_;
    }
    // Verification runs for unknown names too, against the dummy hash, and with no connection
    // held. The result counts only if a user was found.
    bool ok = verifyPassword(hash, password);
    if (!user || !ok)
        fail(code::wrongLogin, "wrong name or password");

    std::string token = randomToken();
    GameStorage::Lease lease = storage_.acquire(Storage::Access::write);
    Store& store = *lease;
    SqlTransaction tx(store.connection());
    std::int64_t t = now();
    store.purgeSessions(t);
    store.insertSession(tokenDigest(token), user->id, t + config_.rules.sessionSeconds);
    // The player is read again inside the write transaction, since his row may have changed or
    // gone during the slow verification. The reply shows this newer row.
    auto me = store.userById(user->id);
    if (!me)
        fail(code::wrongLogin, "wrong name or password");
    const Rules& r = config_.rules;
    json out{{"s", code::ok},
             {"cd", r.cd},
             {"safeCd", r.safeCd},
             {"levelUpPoint", r.levelUpPoint},
             {"mapCreateCost", r.mapCreateCost},
             {"fightWinEarn", r.fightWinEarn},
             {"timestamp", t},
             {"maps", mapSummaries(store)},
             {"user", userJson(*me)}};
    tx.commit();
    call.newToken = token;
    return out;
}

// ---- the player's own record -------------------------------------------------------------

json GameService::doAddPoint(Call& call) {
    Store& store = *call.store;
    const json& req = call.req;
    UserRow& me = call.me;
    // The cap keeps the sum below within int: four members of 1,000,000 each make 4,000,000.
    constexpr int kMax = 1'000'000;
    int used = intMember(req, "usedPoint", 1, kMax);
    int ad = intMember(req, "ad", 0, kMax);
    int ap = intMember(req, "ap", 0, kMax);
    int def = intMember(req, "def", 0, kMax);
    int dex = intMember(req, "dex", 0, kMax);
    if (ad + ap + def + dex != used)
        fail(code::badRequest, "usedPoint must be the sum of ad, ap, def and dex");
    // The statement checks the session and the free points while it writes, so me.point is not
    // consulted here. An empty result does not say which check failed; the locked run below finds
    // that out.
    if (call.single) {
        auto after = store.spendPoints(sessionDigest(*call.token), now(), used,
                                       gainOf({{tables_.point("ad"), ad},
                                               {tables_.point("ap"), ap},
                                               {tables_.point("def"), def},
                                               {tables_.point("dex"), dex}}));
        if (!after)
            runLocked();
        return json{{"s", code::ok}, {"user", userJson(*after)}};
    }
    if (used > me.point)
        fail(code::notEnoughPoints, "only " + std::to_string(me.point) + " points are free");
    me.point -= used;
    applyPoints(me, tables_.point("ad"), ad);
    applyPoints(me, tables_.point("ap"), ap);
    applyPoints(me, tables_.point("def"), def);
    applyPoints(me, tables_.point("dex"), dex);
    store.saveUser(me);
    return json{{"s", code::ok}, {"user", userJson(me)}};
}

json GameService::doLevelUp(Call& call) {
    Store& store = *call.store;
    UserRow& me = call.me;
    if (call.single) {
        auto after =
            store.levelUp(sessionDigest(*call.token), now(), expToLeave_,
                          gainOf({{tables_.point("levelup"), 1}}), config_.rules.levelUpPoint);
        if (!after)
            runLocked();
        return json{{"s", code::ok}, {"user", userJson(*after)}};
    }
    // A need of zero or less marks a level that cannot be left. Otherwise one call raises one
    // level and keeps the surplus: with 130 experience and a need of 100, 30 remain, and a further
    // level takes another call.
    int need = tables_.expToLeave(me.level);
    if (need <= 0)
        fail(code::cannotLevelUp, "the level cap is reached");
    if (me.exp < need)
        fail(code::cannotLevelUp, "level " + std::to_string(me.level) + " needs " +
                                      std::to_string(need) + " experience");
    me.exp -= need;
    me.level += 1;
    applyPoints(me, tables_.point("levelup"), 1);
    me.point += config_.rules.levelUpPoint;
    store.saveUser(me);
    return json{{"s", code::ok}, {"user", userJson(me)}};
}

json GameService::doUpdateInfo(Call& call) {
    std::string info = checkedText(call.req, "info", kInfoChars, true);
    if (call.single) {
        if (!call.store->setInfo(sessionDigest(*call.token), now(), info))
            runLocked();
        return json{{"s", code::ok}};
    }
    call.me.info = std::move(info);
    call.store->saveUser(call.me);
    return json{{"s", code::ok}};
}

json GameService::doMovePosition(Call& call) {
    Store& store = *call.store;
    UserRow& me = call.me;
    const json& req = call.req;
    std::string text = textMember(req, "position");
    int x = 0, y = 0;
    // The limit given to parseXY only bounds the digits; the real range is not symmetric and is
    // tested after it. "-260,10000" passes, while "-261,0" parses and is then refused.
    if (!parseXY(text, 100000, x, y) || x < kPositionMin || y < kPositionMin || x > kPositionMax ||
        y > kPositionMax)
        fail(code::badRequest, "position must be x,y with each between " +
                                   std::to_string(kPositionMin) + " and " +
                                   std::to_string(kPositionMax));
    if (call.single) {
        if (!store.setPosition(sessionDigest(*call.token), now(), x, y))
            runLocked();
        return json{{"s", code::ok}};
    }
    const UserRow before = me;
    me.posX = x;
    me.posY = y;
    store.saveUser(me, before);
    return json{{"s", code::ok}};
}

json GameService::doMoveSite(Call& call) {
    Store& store = *call.store;
    UserRow& me = call.me;
    const json& req = call.req;
    std::string text = textMember(req, "site");
    int x = 0, y = 0;
    if (!parseXY(text, config_.rules.siteLimit, x, y))
        fail(code::badRequest, "site must be x,y within the world");
    std::int64_t t = now();
    if (call.single) {
        auto view = store.moveToSite(sessionDigest(*call.token), t, x, y, kRandomPosition,
                                     t + config_.rules.cd);
        if (!view)
            runLocked();
        return json{{"s", code::ok}, {"map", siteJson(*view, x, y)}};
    }
    // The cool-down is over in the very second it names: with cd at 100, a move at second 99 is
    // refused and one at 100 goes through.
    if (me.cd > t)
        fail(code::coolingDown, "the action cool-down has not ended");
    if (!neighbours(me.siteX, me.siteY, x, y))
        fail(code::badSite, "site " + text + " is not next to the player's site");
    if (!store.mapAt(x, y))
        fail(code::badSite, "site " + text + " holds no map");
    me.siteX = x;
    me.siteY = y;
    // The old place on the screen means nothing on the new site, so the portrait's position starts
    // over as random.
    me.posX = me.posY = kRandomPosition;
    me.cd = t + config_.rules.cd;
    store.saveUser(me);
    return json{{"s", code::ok}, {"map", siteContent(store, x, y)}};
}

json GameService::doTopRank(Call& call) {
    json users = json::array();
    for (const UserRow& u : call.store->topPlayers(config_.rules.topRankSize))
        users.push_back(userJson(u));
    return json{{"s", code::ok}, {"users", users}};
}

// ---- sites -------------------------------------------------------------------------------

json GameService::doRefreshMap(Call& call) {
    Store& store = *call.store;
    const UserRow& me = call.me;
    json out = siteContent(store, me.siteX, me.siteY);
    out["maps"] = mapSummaries(store);
    return out;
}

json GameService::doGetSite(Call& call) {
    Store& store = *call.store;
    const std::optional<std::string>& token = *call.token;
    if (!store.remote()) {
        // SQLite: the player by the session cache, the site written once per snapshot.
        auto me = store.userById(sessionUserId(token, store));
        if (!me)
            fail(code::notLoggedIn, "the session's player no longer exists");
        call.text = memoSiteText(me->siteX, me->siteY, store);
        return json();
    }
    // A database server: the player, his site's map and its users in one round trip.
    if (!token || token->size() != 64)
        fail(code::notLoggedIn, "not logged in");
    auto view = store.sessionSite(tokenDigest(*token), now());
    if (!view)
        requireSession(token, store, false); // says why (no session, or no player), or finds him
    // requireSession normally throws. Should it find the player after all, for instance because
    // his row appeared between the two queries, view is still empty and must not be dereferenced.
    if (!view)
        fail(code::notLoggedIn, "the session's player no longer exists");
    MapRow map;
    if (view->map) {
        map = *view->map;
    } else {
        // Without a map row the reply still carries the coordinates of the player's site, as in
        // siteJson and siteText.
        map.x = view->me.siteX;
        map.y = view->me.siteY;
    }
    call.text = siteContentText(view->users, map, config_.imgPrefix);
    return json();
}

json GameService::doCreateMap(Call& call) {
    Store& store = *call.store;
    UserRow& me = call.me;
    const json& req = call.req;
    MapRow m;
    m.name = checkedText(req, "name", kMapNameChars, false);
    std::string siteText = textMember(req, "site");
    m.info = checkedText(req, "info", kInfoChars, false);
    m.img = picture(textMember(req, "img"), "img");
    m.bgm = textMember(req, "bgm");
    if (!parseXY(siteText, config_.rules.siteLimit, m.x, m.y))
        fail(code::badRequest, "site must be x,y within the world");
    if (m.bgm != "0" && m.bgm != "1" && m.bgm != "2" && m.bgm != "3")
        fail(code::badRequest, "bgm must be \"0\", \"1\", \"2\" or \"3\"");
    if (call.single) {
        // The monsters go along with the map, so that the site, its inhabitants and the payment
        // are written together or not at all.
        auto added = store.addMap(sessionDigest(*call.token), now(), m, config_.rules.mapCreateCost,
                                  newMonsters(m.x, m.y));
        if (!added)
            runLocked();
        return json{
            {"s", code::ok}, {"map", mapJson(added->map)}, {"user", userJson(added->owner)}};
    }
    if (!neighbours(me.siteX, me.siteY, m.x, m.y))
        fail(code::badSite, "site " + siteText + " is not next to the player's site");
    // The lock is taken before looking whether the site is free and held through the insert;
    // otherwise two players could both see an empty site and each put a map there.
    store.lockWorld();
    if (store.mapAt(m.x, m.y))
        fail(code::siteTaken, "site " + siteText + " already holds a map");
    if (me.gold < config_.rules.mapCreateCost)
        fail(code::notEnoughGold,
             "a map costs " + std::to_string(config_.rules.mapCreateCost) + " gold");
    me.gold -= config_.rules.mapCreateCost;
    m.owner = me.id;
    m.id = store.insertMap(m);
    spawnMonsters(store, m.x, m.y);
    store.saveUser(me);
    return json{{"s", code::ok}, {"map", mapJson(m)}, {"user", userJson(me)}};
}

// ---- fights ------------------------------------------------------------------------------

json GameService::doFight(Call& call) {
    Store& store = *call.store;
    UserRow& me = call.me;
    const json& req = call.req;
    std::int64_t targetId = idMember(req, "user_id");
    if (targetId == me.id)
        fail(code::selfChallenge, "a player cannot challenge himself");
    // Both fighters are judged on their locked rows: a fight of the same two on another node
    // waits here and then sees this one's outcome (the cool-down, the beaten monster).
    std::optional<UserRow> found;
    bool meFound = false;
    // On a database server they are read as they stand, and the change below is saved only if
    // neither changed meanwhile (a checked save); else the fight is worked out again on what
    // they became.
    const bool checked = store.remote() && !call.lockRows;
    // Either row may be missing and the loop relies on no order: it sorts the rows by id. Until
    // here me may hold nothing but the id.
    for (UserRow& u :
         checked ? store.readUsers(me.id, targetId) : store.lockUsers(me.id, targetId)) {
        if (u.id == me.id) {
            me = std::move(u);
            meFound = true;
        } else {
            found = std::move(u);
        }
    }
    if (!meFound)
        fail(code::notLoggedIn, "the session's player no longer exists");
    // Kept as read, before the fight changes anything: the save compares or pairs it with the new
    // row, and the report shows the fighters as they entered.
    const UserRow meBefore = me;
    std::int64_t t = now();
    if (me.cd > t)
        fail(code::coolingDown, "the action cool-down has not ended");
    if (!found || found->siteX != me.siteX || found->siteY != me.siteY)
        fail(code::targetLeft, "the target is not on the player's site");
    UserRow target = *found;
    if (target.isMonster() && target.deadUntil > t)
        fail(code::monsterBeaten, "the monster has been beaten already");
    // Returned rather than thrown, because the reply carries safeCd, for which ApiFailure has no
    // room. Nothing has been changed at this point.
    if (!target.isMonster() && target.safeCd > t)
        return json{{"s", code::targetProtected},
                    {"safeCd", target.safeCd},
                    {"error", "the target is under protection"}};

    const Rules& r = config_.rules;
    Fighter a{std::to_string(me.id), me.ad, me.ap, me.def, me.dex, me.hp};
    Fighter b{std::to_string(target.id), target.ad, target.ap, target.def, target.dex, target.hp};
    // The generator is shared by all requests, so its lock is held for the whole computation of
    // one fight and released before any database work.
    FightOutcome outcome = [&] {
        std::lock_guard lock(rngMutex_);
        return runFight(a, b, r.maxTurns, rng_);
    }();

    // References, not copies: what is changed through winner and loser lands in me and target, the
    // rows saved below.
    UserRow& winner = outcome.challengerWins ? me : target;
    UserRow& loser = outcome.challengerWins ? target : me;
    // Worked out before either row is changed, from the levels at which the two fought.
    int exp = fightExp(winner.level, loser.level);
    int levelUp = 0;
    // The challenger pays the cool-down whether he wins or loses; the target's own is left alone.
    me.cd = t + r.cd;
    winner.exp += exp;
    if (!loser.isMonster()) {
        loser.safeCd = t + r.safeCd;
        // A smaller rank number is the better one, and ranks move only upwards by a win: a player
        // ranked 9 who beats number 4 becomes 4 and the loser 9. If number 4 beats number 9, both
        // keep theirs. Swapping keeps each rank with one holder.
        if (!winner.isMonster() && winner.rank > loser.rank)
            std::swap(winner.rank, loser.rank);
    } else {
        // Gold is earned only from a monster of at least the winner's level: a level 5 player
        // gains it from level 5 or 6, but not from level 4.
        if (loser.level >= winner.level)
            winner.gold += r.fightWinEarn;
        loser.deadUntil = t + r.respawnSeconds;
        resetMonster(loser);
    }
    if (winner.isMonster()) {
        // A monster that beats a player grows; players level up when they ask for it.
        int need = tables_.expToLeave(winner.level);
        // At most one level per fight, even when the experience would cover two; the surplus stays
        // for the next win. A need of zero or less means the cap.
        if (need > 0 && winner.exp >= need) {
            winner.exp -= need;
            winner.level += 1;
            applyPoints(winner, tables_.point("levelup"), 1);
            levelUp = 1;
        }
    }
    if (checked) {
        // Each pair holds the row as read and as it should become. If either was changed in
        // between, neither result may stand, and dispatch works the fight out again from fresh
        // rows.
        if (!store.saveChecked({{meBefore, me}, {*found, target}}))
            throw SaveRaced{};
    } else {
        store.saveUser(me, meBefore);
        store.saveUser(target, *found);
    }
    // The turns are moved out, so outcome.turns is not to be used after this line. transact writes
    // the reply's text from the report once the connection is free, which is why the returned JSON
    // is empty.
    call.report = FightReport{meBefore, *found, std::move(outcome.turns), exp, levelUp, winner.id};
    return json();
}

// ---- world -------------------------------------------------------------------------------

std::vector<UserRow> GameService::newMonsters(int x, int y) const {
    // Builds the rows without storing them, so that both the single statement of doCreateMap and
    // spawnMonsters can use them. Slots run from 0 to monstersPerMap - 1.
    std::vector<UserRow> out;
    for (int slot = 0; slot < config_.rules.monstersPerMap; ++slot)
        out.push_back(makeMonster(x, y, slot, tables_.levelCap()));
    return out;
}

void GameService::spawnMonsters(Store& store, int x, int y) {
    for (const UserRow& monster : newMonsters(x, y))
        store.insertMonster(monster);
}

void GameService::seedWorld(Store& store) {
    for (const MapRow& m : seededMaps()) {
        store.insertMap(m);
        spawnMonsters(store, m.x, m.y);
    }
}

// Ids go out as text, which idMember accepts back, and the player's gold appears under the name
// mapPoint.
json GameService::userJson(const UserRow& u) const {
    return json{{"user_id", std::to_string(u.id)},
                {"name", u.name},
                {"type", u.type},
                {"monster_type", u.monsterType},
                {"img", config_.imgPrefix + u.img},
                {"info", u.info},
                {"exp", u.exp},
                {"point", u.point},
                {"site", formatXY(u.siteX, u.siteY)},
                {"position", formatXY(u.posX, u.posY)},
                {"level", u.level},
                {"rank", u.rank},
                {"ad", u.ad},
                {"ap", u.ap},
                {"def", u.def},
                {"dex", u.dex},
                {"hp", u.hp},
                {"cd", u.cd},
                {"safeCd", u.safeCd},
                {"mapPoint", u.gold}};
}

json GameService::mapJson(const MapRow& m) const {
    return json{{"map_id", std::to_string(m.id)},   {"name", m.name}, {"info", m.info},
                {"img", config_.imgPrefix + m.img}, {"bgm", m.bgm},   {"site", formatXY(m.x, m.y)}};
}

json GameService::siteContent(Store& store, int x, int y) {
    Store::SiteView view;
    view.users = store.usersOnSite(x, y, now());
    view.map = store.mapAt(x, y);
    return siteJson(view, x, y);
}

json GameService::siteJson(const Store::SiteView& view, int x, int y) const {
    json users = json::array();
    for (const UserRow& u : view.users)
        users.push_back(userJson(u));
    json map;
    if (view.map) {
        map = mapJson(*view.map);
    } else {
        // A player always stands on a map; keep the reply whole should the row be missing.
        MapRow empty;
        empty.x = x;
        empty.y = y;
        map = mapJson(empty);
    }
    return json{{"s", code::ok}, {"userList", users}, {"map", map}};
}

std::string GameService::siteText(int x, int y, Store& store) {
    MapRow map;
    if (auto m = store.mapAt(x, y)) {
        map = *m;
    } else {
        map.x = x;
        map.y = y;
    }
    return siteContentText(store.usersOnSite(x, y, now()), map, config_.imgPrefix);
}

std::string GameService::memoSiteText(int x, int y, Store& store) {
    // A site's reply depends on the snapshot and, through the monsters that come back, on the
    // second; on a read-only connection whose snapshot has not moved since (no commit of any
    // connection in between), the text written for the same site and second is the reply
    // again. Many players looking at one site between two fights cost one reading of it.
    const std::uint64_t version = store.connection().dataVersion();
    // Version 0 means that no snapshot can be told from another, so nothing is remembered and the
    // text is written anew.
    if (version == 0)
        return siteText(x, y, store);
    Store::Memo& memo = store.memo();
    if (memo.version != version) {
        memo.texts.clear();
        memo.version = version;
    }
    // The site and second form the key, such as "3,-2@1700000000". The second belongs in it
    // because usersOnSite depends on the time even when no commit has happened.
    std::string key = formatXY(x, y) + '@' + std::to_string(now());
    auto it = memo.texts.find(key);
    if (it != memo.texts.end())
        return it->second;
    constexpr size_t kMemoSites = 64;
    // Entries of past seconds are never asked for again, so the full memo is simply emptied
    // instead of picking out single entries.
    if (memo.texts.size() >= kMemoSites)
        memo.texts.clear();
    return memo.texts.emplace(std::move(key), siteText(x, y, store)).first->second;
}

// Only name, site and description of each map, enough for an overview of the world; the full
// record comes from mapJson.
json GameService::mapSummaries(Store& store) {
    json maps = json::array();
    for (const MapRow& m : store.allMaps())
        maps.push_back({{"name", m.name}, {"site", formatXY(m.x, m.y)}, {"info", m.info}});
    return maps;
}

} // namespace server
