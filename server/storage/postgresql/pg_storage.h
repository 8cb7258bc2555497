#pragma once
// The shared back end: a world in a PostgreSQL database that any number of game nodes use at
// once. Nothing of the world is kept in a node: sessions, cool-downs, protection, beaten monsters
// and ranks are rows. Each request borrows a connection of the node's pool; writes run at READ
// COMMITTED and lock the rows they change (Store::lockUsers, Store::sessionPlayer with `lock`),
// always in the order of the ids; registrations and new maps take a transaction-wide advisory
// lock (Store::lockWorld, in game/). A conflict the server resolves by aborting one transaction (a
// deadlock, a serialization failure) is retried by the game service.
#include "storage/postgresql/pg_connection.h"
#include "storage/storage.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server {

class PgStorage final : public Storage {
public:
    // Connects once at start, so that a wrong URL or a server that is down is named at once.
    // `reconnectWaitMs`: how long a call waits for a database that went away (a restart) to
    // accept connections again before it fails.
    PgStorage(std::string url, std::int64_t reconnectWaitMs);

    Lease acquire(Access access) override;
    void prepare(const std::function<void(SqlConnection&)>& fill) override;
    std::string describe() const override { return "PostgreSQL " + redactedUrl(url_); }
    std::uint64_t roundTrips() const override { return roundTrips_.load(); }
    // Calls waiting now for the database to come back.
    int waitingForServer() const { return waiting_.load(); }

    // Key of the advisory lock under which one node at a time creates or upgrades the schema and
    // seeds the world (and a copy from SQLite fills it).
    static constexpr std::int64_t kPrepareLockKey = 0x5661726e6f6b00; // "Varnok", 0

    struct Conn {
        explicit Conn(const std::string& url) : db(url) {}
        PgConnection db;
    };

private:
    friend struct PgHold;
    void giveBack(std::unique_ptr<Conn> conn);

    std::unique_ptr<Conn> connect();
    // A new connection, waiting (at most reconnectWaitMs_) while the server cannot be reached.
    std::unique_ptr<Conn> connectWaiting();

    std::string url_;
    std::int64_t reconnectWaitMs_;
    std::atomic<int> waiting_{0};
    std::atomic<std::uint64_t> roundTrips_{0};
    std::mutex mutex_;
    std::vector<std::unique_ptr<Conn>> free_;
};

} // namespace server
