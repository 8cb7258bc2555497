/*
 * Checkpoints the write-ahead log at a fixed interval on a background thread with its own
 * connection, until the destructor sets the flag, wakes the thread and joins it.
 */
#include "db/checkpointer.h"

#include "db/database.h"

#include <chrono>
#include <iostream>

namespace server {

// The thread is the last member declared, so the mutex, condition variable and flag it uses
// already exist.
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
        Database db(path);
        std::unique_lock lock(mutex_);
        // False means the interval passed without a stop; a stop set during a checkpoint is seen
        // here before any waiting.
        while (!wake_.wait_for(lock, std::chrono::milliseconds(intervalMs),
                               [this] { return stopping_; })) {
            lock.unlock();
            // PASSIVE: copies what no reader still needs and never waits for the writer.
            try {
                db.execScript("PRAGMA wal_checkpoint(PASSIVE)", "checkpoint the log");
            } catch (const DbError& e) {
                std::cerr << "varnok-server: " << e.what() << "\n";
            }
            lock.lock();
        }
    } catch (const std::exception& e) {
        // An exception leaving the thread's function would terminate the whole process.
        std::cerr << "varnok-server: checkpoints stopped: " << e.what() << "\n";
    }
}

} // namespace server
