#pragma once
// The game API's endpoints, one row each: its path, what its body holds, whether it reads or
// writes, how much of the logged-in player it needs, whether it hashes a password, and its
// handler. The game service routes by it (game_service.cpp), the HTTP front sends the ones that
// hash to its hashing pool (http/http_front.cpp), and a test holds server/README.md's list of
// endpoints equal to it. A new endpoint is a row here (routes.cpp), its handler in GameService
// and what it needs of the Store.
#include "game/game_service.h"
#include "storage/storage.h"

#include <span>
#include <string_view>

namespace server {

struct Route {
    // What the handler reads of the request's JSON object (every body must be one).
    enum class Body {
        none,    // nothing
        members, // members named by the endpoint
    };
    // What the router loads of the session's player before the handler runs.
    enum class Player {
        none, // no session needed
        // Only his id: the handler reads and writes what it needs itself. A write of this kind
        // runs, on a database server, without a transaction held open across round trips: its
        // handler reads the rows as they stand and sends its change as one checked save
        // (Store::saveChecked); elsewhere in a transaction, locking what it changes.
        id,
        row, // his row as it stands (reads)
        // Nothing: the handler reads the player with what it shows, in one statement where it
        // can (map/get, Store::sessionSite); it is given the session's token.
        token,
        lockedRow, // his row, locked until the transaction ends (writes that change him)
        // A write that changes only him (and what he adds): on a database server the handler
        // sends it as one statement that finds him by the session and writes only where the
        // call's checks hold (GameService::Call::single; Store's one-statement calls). When that
        // writes nothing, the call runs again as lockedRow, which says why (or, should he have
        // changed meanwhile, serves it). Elsewhere, lockedRow.
        guarded,
    };

    std::string_view path; // as in /index.php?/<path>
    Body body;
    // The transaction the router opens for the handler. A route that hashes gets none: the slow
    // hashing runs outside any transaction, and the handler opens its own before and after it.
    Storage::Access access;
    Player player;
    bool hashes; // runs on the HTTP front's hashing pool, never on its event threads
    GameService::Handler handler;
};

// Every endpoint, in the order the docs list them.
std::span<const Route> routes();

// The row of an endpoint's path; null when there is none.
const Route* findRoute(std::string_view path);

} // namespace server
