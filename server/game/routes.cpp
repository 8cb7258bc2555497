/*
 * Holds the endpoint table and the look-up over it. The rows are compile-time constants, and two
 * checks run over them while compiling, so a row that breaks the router's assumptions stops the
 * build instead of failing on a request. At run time findRoute scans the same table that routes()
 * hands out.
 */
#include "game/routes.h"

#include <algorithm>

namespace server {

namespace {

using Body = Route::Body;
using Player = Route::Player;
constexpr Storage::Access reads = Storage::Access::read;
constexpr Storage::Access writes = Storage::Access::write;
// Names for the two values of Route::hashes, so that a row doesn't end in a bare true or false.
constexpr bool hashing = true;
constexpr bool noHashing = false;

// A row the router can serve safely: a route that hashes has no session to load (it logs one
// in); a write that changes the player has his row locked, a read never locks.
constexpr bool sound(const Route& r) {
    if (r.path.empty())
        return false;
    // The router opens no transaction for a hashing route, so there would be no store to load a
    // player from.
    if (r.hashes && r.player != Player::none)
        return false;
    // Player::id is left out of both access checks because it serves either kind: fight/doFight
    // writes with it, user/getTopRank reads.
    if ((r.player == Player::lockedRow || r.player == Player::guarded) && r.access != writes)
        return false;
    if ((r.player == Player::row || r.player == Player::token) && r.access != reads)
        return false;
    return true;
}

// Compares each pair of rows once, 66 pairs for twelve rows. findRoute returns the first match, so
// a second row with the same path would never be reached.
template <size_t N> constexpr bool distinctPaths(const Route (&rows)[N]) {
    for (size_t i = 0; i < N; ++i)
        for (size_t j = i + 1; j < N; ++j)
            if (rows[i].path == rows[j].path)
                return false;
    return true;
}

} // namespace

std::span<const Route> routes() {
    using S = GameService;
    // Static storage keeps the returned span, and the row pointers findRoute takes from it, valid
    // after the call.
    static constexpr Route kRoutes[] = {
        // path, body, access, player, hashing, handler
        {"user/register", Body::members, writes, Player::none, hashing, &S::doRegister},
        {"user/login", Body::members, writes, Player::none, hashing, &S::doLogin},
        {"fight/doFight", Body::members, writes, Player::id, noHashing, &S::doFight},
        {"user/addPoint", Body::members, writes, Player::guarded, noHashing, &S::doAddPoint},
        {"map/get", Body::none, reads, Player::token, noHashing, &S::doGetSite},
        {"user/levelUp", Body::none, writes, Player::guarded, noHashing, &S::doLevelUp},
        {"user/updateInfo", Body::members, writes, Player::guarded, noHashing, &S::doUpdateInfo},
        {"user/moveSite", Body::members, writes, Player::guarded, noHashing, &S::doMoveSite},
        {"user/movePosition", Body::members, writes, Player::guarded, noHashing,
         &S::doMovePosition},
        {"user/getTopRank", Body::none, reads, Player::id, noHashing, &S::doTopRank},
        {"map/add", Body::members, writes, Player::guarded, noHashing, &S::doCreateMap},
        {"map/refreshMap", Body::none, reads, Player::row, noHashing, &S::doRefreshMap},
    };
    static_assert(std::ranges::all_of(kRoutes, sound));
    static_assert(distinctPaths(kRoutes));
    return kRoutes;
}

// The path must match exactly, case included.
const Route* findRoute(std::string_view path) {
    for (const Route& r : routes())
        if (r.path == path)
            return &r;
    return nullptr;
}

} // namespace server
