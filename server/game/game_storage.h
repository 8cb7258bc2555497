#pragma once
// The storage as the game uses it: each connection the storage lends, with the game's statements
// (Store) over it.
#include "game/store.h"
#include "storage/storage.h"

#include <functional>

namespace server {

class GameStorage {
public:
    explicit GameStorage(Storage& storage) : storage_(storage) {}

    // A borrowed connection's store, given back when the lease goes.
    class Lease {
    public:
        explicit Lease(Storage::Lease connection)
            : connection_(std::move(connection)), store_(*connection_) {}
        Store& operator*() { return store_; }
        Store* operator->() { return &store_; }

    private:
        Storage::Lease connection_;
        Store store_;
    };

    Lease acquire(Storage::Access access) { return Lease(storage_.acquire(access)); }

    // Creates or upgrades the schema and, when the world holds no map yet, calls `seed` in the
    // same transaction. Runs once per world even when several nodes start at once.
    void prepare(const std::function<void(Store&)>& seed);

private:
    Storage& storage_;
};

} // namespace server
