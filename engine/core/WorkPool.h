#pragma once
// Worker threads of one loop: work that must not hold up the loop's thread (decoding sounds and
// pictures, parsing a skin library) runs here, and what it produced comes back as a posted task.
//
// A job runs on a worker and returns the function that hands its result over on the loop. Those
// functions run in the order the jobs of one lane were given, whatever order the workers finish
// in, so work moved off the loop keeps the order in which its inputs arrived. Lanes do not wait
// for each other: a picture is not held back behind a long music being decoded. A job must not
// touch anything of the loop's world; it gets its input by value and gives its output to the
// returned function, which checks (through weak pointers) that its receiver is still there.
//
// Threads start on the first job. The pool's end drops jobs not started yet and waits for the
// running ones; their results are never delivered.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class Loop;

class WorkPool {
public:
    using Job = std::function<std::function<void()>()>;

    WorkPool(Loop& loop, int threads);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Thread-safe. A job that throws hands the loop a task that raises the same error, so the
    // loop logs it under the job's name.
    void submit(Job job, std::string name, const std::string& lane = "");

    // Something every worker thread runs as it ends (a library's per-thread storage that it
    // frees only for threads of its own making). Thread-safe; for the life of the process.
    static void atWorkerExit(std::function<void()> fn);

private:
    struct Queued {
        std::string lane;
        std::uint64_t seq;
        Job job;
        std::string name;
    };
    struct Lane {
        std::uint64_t nextSeq = 0;  // of the next job given
        std::uint64_t nextPost = 0; // of the next result to hand to the loop
        std::map<std::uint64_t, std::pair<std::function<void()>, std::string>> held;
    };
    void work();
    void finished(const std::string& lane, std::uint64_t seq, std::function<void()> result,
                  std::string name);

    Loop& loop_;
    int threadCount_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Queued> queue_;
    bool stopping_ = false;
    int idle_ = 0; // workers waiting for a job
    std::map<std::string, Lane> lanes_;
    std::vector<std::thread> threads_;
};

} // namespace engine
