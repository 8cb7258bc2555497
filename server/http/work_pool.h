#pragma once
// A fixed set of threads for slow work (password hashing) beside the request threads, so that a
// burst of logins waits in its own queue while every other request is answered.
//
// Its threads run at a lower scheduling priority (a positive nice value): when the cores are
// busy, the quick game requests go first and hashing takes the rest of the time.
//
// The queue is bounded, so that a burst is refused at once ("busy, try again") rather than left
// to wait past the point where its callers give up, and a job that has waited longer than
// `maxWaitMs` for a thread is told so instead of being run: its caller has been waiting long
// enough, and the work would be spent on an answer that comes too late.
#include "clock.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

struct WorkPoolLimits {
    // Jobs waiting for a thread (beyond those an idle thread takes at once); 0: none waits.
    size_t maxQueued = std::numeric_limits<size_t>::max() / 2;
    std::int64_t maxWaitMs = 0; // a job that waited longer is not run; 0: no limit
};

class WorkPool {
public:
    enum class Start {
        Run,      // do the work
        TooLate,  // it waited longer than maxWaitMs: answer without the work
        Stopping, // the pool stops before it ran
    };
    // A job is called once, on a pool thread (or, when the pool stops, on the stopping one), so
    // that whoever waits for it is always answered.
    using Job = std::function<void(Start)>;

    enum class Submitted { Queued, Full, Stopping };

    WorkPool(int threads, int niceness, WorkPoolLimits limits = {}, Clock clock = systemClock());
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Queues the job; when the queue is full or the pool is stopping the job is not kept (and not
    // called).
    Submitted submit(Job job);
    // Jobs waiting for a thread now.
    size_t queued() const;
    // Lets running jobs finish, cancels the queued ones and joins the threads.
    void stop();

private:
    struct Waiting {
        Job job;
        std::int64_t sinceMs = 0;
    };
    void work(int niceness);

    WorkPoolLimits limits_;
    Clock clock_;
    size_t idle_; // threads not running a job (under mutex_)
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Waiting> queue_;
    bool stopping_ = false;

    std::vector<std::thread> threads_;
};

} // namespace server
