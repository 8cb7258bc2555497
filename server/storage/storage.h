#pragma once
// Where a world is stored: one interface, two back ends. SQLite (sqlite_storage.h) is the embedded
// default, one process on one file; PostgreSQL (pg_storage.h) lets any number of game nodes share
// one world. A request borrows a Store (a connection and its statements) for its transaction.
#include "game/store.h"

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

    // A borrowed store, given back when the lease goes.
    class Lease {
    public:
        struct Held {
            virtual ~Held() = default;
            virtual Store& store() = 0;
        };
        explicit Lease(std::unique_ptr<Held> held) : held_(std::move(held)) {}
        Store& operator*() { return held_->store(); }
        Store* operator->() { return &held_->store(); }

    private:
        std::unique_ptr<Held> held_;
    };

    virtual ~Storage() = default;
    virtual Lease acquire(Access access) = 0;

    // Creates or upgrades the schema and, when the world holds no map yet, calls `seed` in the
    // same transaction. Runs once per world even when several nodes start at once.
    virtual void prepare(const std::function<void(Store&)>& seed) = 0;

    // What the database is, for messages ("SQLite /path", "PostgreSQL postgresql://host/db").
    virtual std::string describe() const = 0;
};

// The back end `where` names: a postgresql:// URL, or else the path of a SQLite file.
std::unique_ptr<Storage> openStorage(const std::string& where);

// A connection of the back end `where` names, for tools and tests.
std::unique_ptr<SqlConnection> openConnection(const std::string& where);

} // namespace server
