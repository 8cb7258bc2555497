#pragma once
// Where a world is stored: one interface, two back ends. SQLite (sqlite/) is the embedded default,
// one process on one file; PostgreSQL (postgresql/) lets any number of game nodes share one world.
// A request borrows a connection for its transaction; the tables it finds there are those of
// schema.h. Which back end an address names is known here only (storage.cpp).
#include "storage/sql.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace server {

class Storage {
public:
    enum class Access {
        write, // a transaction that may change the world
        read,  // reads only; may see the last commit while a write goes on
    };

    // A borrowed connection, given back when the lease goes.
    class Lease {
    public:
        struct Held {
            virtual ~Held() = default;
            virtual SqlConnection& connection() = 0;
        };
        explicit Lease(std::unique_ptr<Held> held) : held_(std::move(held)) {}
        SqlConnection& operator*() { return held_->connection(); }
        SqlConnection* operator->() { return &held_->connection(); }

    private:
        std::unique_ptr<Held> held_;
    };

    virtual ~Storage() = default;
    virtual Lease acquire(Access access) = 0;

    // Creates or upgrades the schema, then calls `fill` in a write transaction of its own, where
    // the caller puts what a new world starts with when it finds it missing. Runs once at a time
    // per world even when several nodes start at once.
    virtual void prepare(const std::function<void(SqlConnection&)>& fill) = 0;

    // What the database is, for messages ("SQLite /path", "PostgreSQL postgresql://host/db").
    virtual std::string describe() const = 0;

    // The round trips made to a database server since start, of every connection (a statement,
    // a prepare, a BEGIN or COMMIT each): what a call costs the database, for the tests and the
    // benchmarks. 0 for an embedded database.
    virtual std::uint64_t roundTrips() const { return 0; }
};

// The back end `address` names: a postgresql:// URL, or else the path of a SQLite file (its
// folder is made when missing).
// `reconnectWaitMs`: how long a call waits for a database server that went away (a restart)
// before it fails (ServerConfig's limits::kDbReconnectWaitMs); 0: not at all.
std::unique_ptr<Storage> openStorage(const std::string& address, std::int64_t reconnectWaitMs = 0);

// A connection of the back end `address` names, for tools and tests.
std::unique_ptr<SqlConnection> openConnection(const std::string& address);

// The world's address when none is given: the SQLite file $XDG_DATA_HOME/varnok-server/varnok.db
// (or ~/.local/share/varnok-server/varnok.db).
std::string defaultStorageAddress();

// The address for messages and logs: a password in it replaced by "***".
std::string redactedAddress(const std::string& address);

} // namespace server
