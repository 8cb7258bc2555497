// The write-ahead log starts over after a checkpoint round even when players read all the time:
// copying alone left it growing without end under steady load.
#include "server_fixture.h"

#include "db/checkpointer.h"
#include "db/database.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace servertest;

TEST(Checkpointer, TheLogStartsOverWhileReadersAreAlwaysInIt) {
    TempDir dir;
    const std::string path = (dir.path / "log.db").string();
    server::Database writer(path);
    writer.execScript("PRAGMA wal_autocheckpoint=0; CREATE TABLE t (x INTEGER)", "create a table");
    server::Database checkpoints(path);

    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    // Two players reading without pause: one of them is in the log at almost every write.
    auto read = [&] {
        server::Database db(path);
        while (!stop) {
            server::Transaction tx(db, server::Transaction::read);
            for (int i = 0; i < 10; ++i) {
                server::Statement& count = db.prepare("SELECT COUNT(*) FROM t");
                count.step();
                count.reset();
            }
            tx.commit();
            ++reads;
        }
    };
    std::thread readers[] = {std::thread(read), std::thread(read)};
    while (reads < 2)
        std::this_thread::yield();

    // As in the server: a rewind waits for the readers briefly, and a round that could not
    // rewind leaves it to the next one.
    checkpoints.setBusyTimeout(20);
    constexpr int kRounds = 30, kWrites = 20;
    int startedOver = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int k = 0; k < kWrites; ++k)
            writer.prepare("INSERT INTO t (x) VALUES (?1)").bind(1, k).run();
        server::checkpointRound(checkpoints, 1); // rewind whatever the log holds
        writer.prepare("INSERT INTO t (x) VALUES (?1)").bind(1, -1).run();
        if (checkpoints.checkpoint(false).logFrames <= 2)
            ++startedOver;
    }
    stop = true;
    for (std::thread& r : readers)
        r.join();
    EXPECT_GE(startedOver, kRounds * 3 / 4);
}
