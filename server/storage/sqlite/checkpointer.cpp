/*
 * Checkpoints the SQLite write-ahead log at a fixed interval on a background thread. The thread
 * opens its own connection and shares only the mutex, the condition variable and the stop flag
 * with the destructor, which sets the flag, wakes the thread and joins it.
 */
#include "storage/sqlite/checkpointer.h"

#include "storage/sqlite/sqlite_connection.h"

#include <chrono>
#include <iostream>

namespace server {

bool checkpointRound(SqliteConnection& db, int rewindFrames) {
    SqliteConnection::CheckpointResult copied = db.checkpoint(false);
    // With rewindFrames at 4096, a log of 4095 frames ends the round here and one of 4096 goes on
    // to the restart.
    if (copied.logFrames <= 0 || copied.logFrames < rewindFrames)
        return !copied.busy;
    return !db.checkpoint(true).busy;
}

Checkpointer::Checkpointer(std::string path, int intervalMs)
    : thread_([this, path = std::move(path), intervalMs] { run(path, intervalMs); }) {}

Checkpointer::~Checkpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Checkpointer::run(std::string path, int intervalMs) {
    try {
        SqliteConnection db(path);
        // A rewind holds the writers back while it waits for the readers: never for long.
        db.setBusyTimeout(20);
        std::unique_lock lock(mutex_);
        // The predicate is checked before the first wait, so a stop set early is not missed; a
        // time-out returns false and runs a round.
        while (!wake_.wait_for(lock, std::chrono::milliseconds(intervalMs),
                               [this] { return stopping_; })) {
            // Released during the round so that the destructor can set the flag without waiting
            // for the checkpoint.
            lock.unlock();
            try {
                checkpointRound(db);
            } catch (const DbError& e) {
                std::cerr << "varnok-server: " << e.what() << "\n";
            }
            lock.lock();
        }
    } catch (const std::exception& e) {
        std::cerr << "varnok-server: checkpoints stopped: " << e.what() << "\n";
    }
}

} // namespace server
