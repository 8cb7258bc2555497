#pragma once
// Copies the write-ahead log back into the database file from a thread and connection of its own,
// once a second. Left to SQLite, the commit that fills the log runs the checkpoint (with its
// fsyncs) itself, inside the game's lock, and every request waits for it.
//
// Copying alone is not enough under steady load: the log is only started again from its beginning
// by a write that finds no reader still in it, and with players reading all the time there always
// is one, so the log file grew by tens of MB a second. A round therefore ends with a restart
// checkpoint once the log is long, which holds writers back for the moment it takes the readers
// in the log to finish.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace server {

class SqliteConnection;

// A rewind costs the writers two fsyncs (the checkpoint's, inside the write lock, and the new log
// header's, in the next commit), so it waits until the log holds this many frames (16 MiB).
inline constexpr int kRewindFrames = 4096;

// One round: copies the log without waiting for anyone, then, when the log holds `rewindFrames`
// or more, rewinds it (waiting for at most the connection's busy time-out). False when a reader or
// writer kept it from copying or rewinding.
bool checkpointRound(SqliteConnection& db, int rewindFrames = kRewindFrames);

class Checkpointer {
public:
    explicit Checkpointer(std::string path, int intervalMs = 1000);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

private:
    void run(std::string path, int intervalMs);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace server
