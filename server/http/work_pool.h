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
//
// The queue is shared fairly between keys (client addresses): each key waits in a queue of its
// own, at most `maxQueuedPerKey` deep, and the threads take the keys in turn, one job each. So a
// burst from one address waits behind its own calls, not in front of everybody's: a call from
// another address waits for at most one job of each address that has some waiting. When the
// whole queue is full, a new job from a key with fewer waiting than the key with the most takes
// the place of that key's newest job, which is told so (`Start::Displaced`).
#include "clock.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace server {

struct WorkPoolLimits {
    // Jobs waiting for a thread (beyond those an idle thread takes at once); 0: none waits.
    size_t maxQueued = std::numeric_limits<size_t>::max() / 2;
    std::int64_t maxWaitMs = 0; // a job that waited longer is not run; 0: no limit
    // Jobs of one key waiting for a thread.
    size_t maxQueuedPerKey = std::numeric_limits<size_t>::max() / 2;
};

class WorkPool {
public:
    enum class Start {
        Run,       // do the work
        TooLate,   // it waited longer than maxWaitMs: answer without the work
        Displaced, // the queue was full and a key with fewer waiting took its place
        Stopping,  // the pool stops before it ran
    };
    // A job is called once, on a pool thread (or, when the pool stops or it is displaced, on the
    // thread that stops the pool or submits the job that takes its place), so that whoever waits
    // for it is always answered.
    using Job = std::function<void(Start)>;

    enum class Submitted { Queued, Full, Stopping };

    WorkPool(int threads, int niceness, WorkPoolLimits limits = {}, Clock clock = systemClock());
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Queues the job under `key`; when the key's share or the queue is full (and no key holds
    // more than this one), or the pool is stopping, the job is not kept (and not called).
    Submitted submit(const std::string& key, Job job);
    Submitted submit(Job job) { return submit(std::string(), std::move(job)); }
    // Jobs waiting for a thread now, in all and of one key.
    size_t queued() const;
    size_t queued(const std::string& key) const;
    // Lets running jobs finish, cancels the queued ones and joins the threads.
    void stop();

private:
    struct Waiting {
        Job job;
        std::int64_t sinceMs = 0;
    };
    void work(int niceness);
    // The newest job of the key with the most waiting, if it has more than `than`; under mutex_.
    bool displace(size_t than, Job& out);

    WorkPoolLimits limits_;
    Clock clock_;
    size_t idle_; // threads not running a job (under mutex_)
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::unordered_map<std::string, std::deque<Waiting>> queues_; // keys with jobs waiting
    std::deque<std::string> turns_; // those keys, in the order they are served
    size_t queued_ = 0;
    bool stopping_ = false;

    std::vector<std::thread> threads_;
};

} // namespace server
