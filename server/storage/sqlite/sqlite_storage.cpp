#include "storage/sqlite/sqlite_storage.h"

#include "storage/sqlite/sqlite_migrations.h"

#include <chrono>

namespace server {

namespace {

// The game's writes hold the lock for some tens of microseconds. A writer that finds it taken
// tries again for about as long before it sleeps: the lock then changes hands without the futex
// round of a sleep and a wake-up (which, on a busy machine, also waits for the sleeper's turn
// on its core).
std::unique_lock<std::mutex> lockSoon(std::mutex& m) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kSpin = std::chrono::microseconds(50);
    const auto until = Clock::now() + kSpin;
    do {
        for (int i = 0; i < 32; ++i) {
            if (m.try_lock())
                return std::unique_lock<std::mutex>(m, std::adopt_lock);
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    } while (Clock::now() < until);
    return std::unique_lock<std::mutex>(m);
}

struct WriteHold final : Storage::Lease::Held {
    WriteHold(std::mutex& m, SqliteConnection& db) : lock(lockSoon(m)), target(db) {}
    SqlConnection& connection() override { return target; }
    std::unique_lock<std::mutex> lock;
    SqliteConnection& target;
};

struct ReadHold final : Storage::Lease::Held {
    explicit ReadHold(ReaderPool& pool) : lease(pool.acquire()) {}
    SqlConnection& connection() override { return lease->db; }
    ReaderPool::Lease lease;
};

} // namespace

SqliteStorage::SqliteStorage(std::string path)
    : path_(std::move(path)), file_(path_), db_(path_), readers_(path_) {}

SqliteStorage::~SqliteStorage() = default;

Storage::Lease SqliteStorage::acquire(Access access) {
    if (access == Access::read)
        return Lease(std::make_unique<ReadHold>(readers_));
    return Lease(std::make_unique<WriteHold>(mutex_, db_));
}

void SqliteStorage::prepare(const std::function<void(SqlConnection&)>& fill) {
    {
        std::lock_guard lock(mutex_);
        migrateSqlite(db_);
        SqliteTransaction tx(db_);
        fill(db_);
        tx.commit();
        db_.execScript("PRAGMA wal_autocheckpoint=0", "hand checkpoints to their own thread");
    }
    if (!checkpointer_)
        checkpointer_ = std::make_unique<Checkpointer>(path_);
    file_.keep();
}

} // namespace server
