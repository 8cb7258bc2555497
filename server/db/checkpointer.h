#pragma once
// Copies the write-ahead log back into the database file from a thread and connection of its own,
// once a second. Left to SQLite, the commit that fills the log runs the checkpoint (with its
// fsyncs) itself, inside the game's lock, and every request waits for it.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace server {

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
