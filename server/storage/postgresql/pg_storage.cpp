#include "storage/postgresql/pg_storage.h"

#include "storage/postgresql/pg_migrations.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace server {

struct PgHold final : Storage::Lease::Held {
    PgHold(PgStorage& o, std::unique_ptr<PgStorage::Conn> c) : owner(o), conn(std::move(c)) {}
    ~PgHold() override { owner.giveBack(std::move(conn)); }
    SqlConnection& connection() override { return conn->db; }
    PgStorage& owner;
    std::unique_ptr<PgStorage::Conn> conn;
};

PgStorage::PgStorage(std::string url, std::int64_t reconnectWaitMs)
    : url_(std::move(url)), reconnectWaitMs_(reconnectWaitMs) {
    free_.push_back(connect());
}

std::unique_ptr<PgStorage::Conn> PgStorage::connect() {
    auto conn = std::make_unique<Conn>(url_);
    conn->db.countInto(&roundTrips_);
    return conn;
}

std::unique_ptr<PgStorage::Conn> PgStorage::connectWaiting() {
    // A restart takes the server away for a moment (pg_ctl restart -m fast: well under a second):
    // the call waits for it, trying again at a growing pause, instead of failing at once.
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + std::chrono::milliseconds(reconnectWaitMs_);
    auto pause = std::chrono::milliseconds(10);
    struct Waiting {
        std::atomic<int>& n;
        bool counted = false;
        ~Waiting() {
            if (counted)
                --n;
        }
    } waiting{waiting_};
    for (;;) {
        try {
            return connect();
        } catch (const DbError& e) {
            if (!e.connectionLost() || Steady::now() + pause > deadline)
                throw;
        }
        if (!waiting.counted) {
            waiting.counted = true;
            ++waiting_;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(250));
    }
}

Storage::Lease PgStorage::acquire(Access) {
    std::unique_ptr<Conn> conn;
    {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            conn = std::move(free_.back());
            free_.pop_back();
        }
    }
    // A pooled connection whose server went away (a restart) is made again here, before the
    // request uses it.
    if (conn && !conn->db.revive())
        conn.reset();
    if (!conn)
        conn = connectWaiting();
    return Lease(std::make_unique<PgHold>(*this, std::move(conn)));
}

void PgStorage::giveBack(std::unique_ptr<Conn> conn) {
    if (!conn || !conn->db.healthy())
        return;
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(conn));
}

void PgStorage::prepare(const std::function<void(SqlConnection&)>& fill) {
    Lease lease = acquire(Access::write);
    PgConnection& db = static_cast<PgConnection&>(*lease);
    SqlStatement& lock = db.prepare("SELECT pg_advisory_lock(?1)");
    lock.bind(1, kPrepareLockKey);
    lock.run();
    lock.reset();
    try {
        SqlTransaction tx(db);
        migratePostgres(db);
        fill(db);
        tx.commit();
    } catch (...) {
        try {
            db.execScript("SELECT pg_advisory_unlock_all()", "release the schema lock");
        } catch (const DbError&) {
            // The lock ends with the connection, which the pool drops when it broke.
        }
        throw;
    }
    db.execScript("SELECT pg_advisory_unlock_all()", "release the schema lock");
}

} // namespace server
