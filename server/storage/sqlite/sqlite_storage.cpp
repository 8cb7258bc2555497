#include "game/sqlite_storage.h"

#include <chrono>

namespace server {

namespace {

constexpr int kSchemaVersion = 1;

constexpr const char* kSchemaV1 = R"sql(
CREATE TABLE users (
    user_id      INTEGER PRIMARY KEY,
    type         TEXT    NOT NULL CHECK (type IN ('1', '2')),
    name         TEXT    NOT NULL,
    pass_hash    TEXT,
    monster_type TEXT    NOT NULL DEFAULT '',
    img          TEXT    NOT NULL,
    info         TEXT    NOT NULL DEFAULT '',
    exp          INTEGER NOT NULL DEFAULT 0,
    point        INTEGER NOT NULL DEFAULT 0,
    site_x       INTEGER NOT NULL DEFAULT 0,
    site_y       INTEGER NOT NULL DEFAULT 0,
    pos_x        INTEGER NOT NULL DEFAULT 0,
    pos_y        INTEGER NOT NULL DEFAULT 0,
    level        INTEGER NOT NULL DEFAULT 1,
    rank         INTEGER NOT NULL DEFAULT 0,
    ad           INTEGER NOT NULL,
    ap           INTEGER NOT NULL,
    def          INTEGER NOT NULL,
    dex          INTEGER NOT NULL,
    hp           INTEGER NOT NULL,
    cd           INTEGER NOT NULL DEFAULT 0,
    safe_cd      INTEGER NOT NULL DEFAULT 0,
    gold         INTEGER NOT NULL DEFAULT 0 CHECK (gold >= 0),
    base_level   INTEGER NOT NULL DEFAULT 0,
    dead_until   INTEGER NOT NULL DEFAULT 0,
    slot         INTEGER NOT NULL DEFAULT 0
);
CREATE UNIQUE INDEX users_player_name ON users(name) WHERE type = '1';
CREATE INDEX users_site ON users(site_x, site_y);
CREATE INDEX users_rank ON users(rank) WHERE type = '1';
CREATE TABLE maps (
    map_id  INTEGER PRIMARY KEY,
    site_x  INTEGER NOT NULL,
    site_y  INTEGER NOT NULL,
    name    TEXT    NOT NULL,
    info    TEXT    NOT NULL,
    img     TEXT    NOT NULL,
    bgm     TEXT    NOT NULL,
    owner   INTEGER NOT NULL DEFAULT 0,
    UNIQUE (site_x, site_y)
);
CREATE TABLE sessions (
    token_hash TEXT    PRIMARY KEY,
    user_id    INTEGER NOT NULL REFERENCES users(user_id),
    expires    INTEGER NOT NULL
);
CREATE INDEX sessions_expires ON sessions(expires);
)sql";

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
    WriteHold(std::mutex& m, Store& s) : lock(lockSoon(m)), target(s) {}
    Store& store() override { return target; }
    std::unique_lock<std::mutex> lock;
    Store& target;
};

struct ReadHold final : Storage::Lease::Held {
    explicit ReadHold(ReaderPool& pool) : lease(pool.acquire()) {}
    Store& store() override { return lease->store; }
    ReaderPool::Lease lease;
};

} // namespace

SqliteStorage::SqliteStorage(std::string path)
    : path_(std::move(path)), db_(path_), store_(db_), readers_(path_) {}

SqliteStorage::~SqliteStorage() = default;

bool SqliteStorage::migrate(Database& db) {
    int version = db.userVersion();
    if (version > kSchemaVersion)
        throw DbError("the database was written by a newer server (schema " +
                      std::to_string(version) + ")");
    if (version == kSchemaVersion)
        return false;
    Transaction tx(db);
    db.execScript(kSchemaV1, "create the schema");
    db.setUserVersion(kSchemaVersion);
    tx.commit();
    return true;
}

Storage::Lease SqliteStorage::acquire(Access access) {
    if (access == Access::read)
        return Lease(std::make_unique<ReadHold>(readers_));
    return Lease(std::make_unique<WriteHold>(mutex_, store_));
}

void SqliteStorage::prepare(const std::function<void(Store&)>& seed) {
    {
        std::lock_guard lock(mutex_);
        migrate(db_);
        if (store_.mapCount() == 0) {
            Transaction tx(db_);
            seed(store_);
            tx.commit();
        }
        db_.execScript("PRAGMA wal_autocheckpoint=0", "hand checkpoints to their own thread");
    }
    if (!checkpointer_)
        checkpointer_ = std::make_unique<Checkpointer>(path_);
}

} // namespace server
