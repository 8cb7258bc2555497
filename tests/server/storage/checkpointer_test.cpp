// The write-ahead log starts over after a checkpoint round even when players read all the time:
// copying alone left it growing without end under steady load.
#include "server_fixture.h"

#include "storage/sqlite/checkpointer.h"
#include "storage/sqlite/sqlite_connection.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace servertest;

namespace {

// A player's connection that stays inside a read transaction until the test lets it go, and then
// begins the next one at once: it is in the log at every write, and leaves it only when told, so
// that what the checkpointer meets does not hang on how the threads are scheduled.
class DrivenReader {
public:
    explicit DrivenReader(std::string path) : thread_([this, path] { run(path); }) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return entered_ > 0 || !error_.empty(); });
    }
    ~DrivenReader() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    DrivenReader(const DrivenReader&) = delete;
    DrivenReader& operator=(const DrivenReader&) = delete;

    // Ends the read transaction the reader is in and waits until it is inside the next one.
    void readAgain() {
        std::unique_lock lock(mutex_);
        released_ = entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return entered_ > released_ || !error_.empty(); });
    }

    std::string error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    void run(const std::string& path) {
        try {
            server::SqliteConnection db(path);
            for (;;) {
                server::SqliteTransaction tx(db, server::SqliteTransaction::read);
                server::SqliteStatement& count = db.prepare("SELECT COUNT(*) FROM t");
                count.step(); // the transaction holds its snapshot from here to its end
                count.reset();
                std::unique_lock lock(mutex_);
                ++entered_;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_ == entered_ || stopping_; });
                const bool last = stopping_;
                lock.unlock();
                tx.commit();
                if (last)
                    return;
            }
        } catch (const std::exception& e) {
            std::lock_guard lock(mutex_);
            error_ = e.what();
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    long entered_ = 0;  // read transactions begun
    long released_ = 0; // of them, the last one told to end
    bool stopping_ = false;
    std::string error_;
    std::thread thread_; // last: it starts when everything it uses is ready
};

} // namespace

TEST(Checkpointer, TheLogStartsOverWhileReadersAreAlwaysInIt) {
    TempDir dir;
    const std::string path = (dir.path / "log.db").string();
    server::SqliteConnection writer(path);
    writer.execScript("PRAGMA wal_autocheckpoint=0; CREATE TABLE t (x INTEGER)", "create a table");
    server::SqliteConnection checkpoints(path);

    // Two players, each inside a read transaction that began before the round's writes: one of
    // them is in the log at every moment.
    std::vector<std::unique_ptr<DrivenReader>> readers;
    for (int i = 0; i < 2; ++i)
        readers.push_back(std::make_unique<DrivenReader>(path));

    // A rewind waits for the readers through the connection's busy handler. Here each wait lets
    // every reader finish its transaction and begin the next, one after the other, as players do
    // within the server's short time-out; a round that waits on and on has lost its way.
    constexpr int kWaitsBeforeGivingUp = 16;
    int waits = 0;
    checkpoints.setBusyHandler([&](int) {
        if (++waits > kWaitsBeforeGivingUp)
            return false;
        for (const std::unique_ptr<DrivenReader>& r : readers)
            r->readAgain();
        return true;
    });

    constexpr int kRounds = 10, kWrites = 20;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int k = 0; k < kWrites; ++k)
            writer.prepare("INSERT INTO t (x) VALUES (?1)").bind(1, k).run();
        waits = 0;
        EXPECT_TRUE(server::checkpointRound(checkpoints, 1)); // rewind whatever the log holds
        EXPECT_GT(waits, 0) << "no reader was in the way of the rewind";
        EXPECT_LE(waits, kWaitsBeforeGivingUp);
        // The next write starts the log from its beginning.
        writer.prepare("INSERT INTO t (x) VALUES (?1)").bind(1, -1).run();
        EXPECT_LE(checkpoints.checkpoint(false).logFrames, 2);
    }
    for (const std::unique_ptr<DrivenReader>& r : readers)
        EXPECT_EQ(r->error(), "");
    checkpoints.setBusyTimeout(0); // the handler goes before the readers it uses
}
