#pragma once
// Copies the write-ahead log back into the database file from a thread and connection of its own,
// once a second. Left to SQLite, the commit that fills the log runs the checkpoint (with its
// fsyncs) itself, inside the game's lock, and every request waits for it.
//
// Copying alone is not enough under steady load: the log is only started again from its beginning
// by a write that finds no reader still in it, and with players reading all the time there always
// is one, so the log file grew by tens of MB a second. Each round therefore ends with a restart
// checkpoint, which holds writers back for the moment it takes the readers in the log to finish.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace server {

class Database;

// One round: copies the log without waiting for anyone, then rewinds it (waiting for at most the
// connection's busy time-out). False when a reader or writer kept it from rewinding.
bool checkpointRound(Database& db);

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
