/*
 * Runs submitted jobs on a fixed set of threads. submit puts a job in the queue and wakes one
 * thread; work takes it out and calls it outside the lock, telling it whether to run. The queue,
 * the idle count and the stop flag change only under mutex_, so the bound in submit sees a
 * consistent picture.
 */
#include "http/work_pool.h"

#include <sys/resource.h>
#include <unistd.h>

namespace server {

// All threads count as idle from the start, even before they first reach the queue. A count below
// 1 still gives one thread.
WorkPool::WorkPool(int threads, int niceness, WorkPoolLimits limits, Clock clock)
    : limits_(limits), clock_(std::move(clock)), idle_(static_cast<size_t>(std::max(1, threads))) {
    for (int i = 0; i < std::max(1, threads); ++i)
        threads_.emplace_back([this, niceness] { work(niceness); });
}

WorkPool::~WorkPool() {
    stop();
}

WorkPool::Submitted WorkPool::submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return Submitted::Stopping;
        // Jobs an idle thread takes at once do not wait: they do not count against the bound.
        if (queue_.size() >= limits_.maxQueued + idle_)
            return Submitted::Full;
        queue_.push_back({std::move(job), clock_()});
    }
    wake_.notify_one();
    return Submitted::Queued;
}

size_t WorkPool::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

// The queue is emptied in the same locked step that sets the flag, and the cancelled jobs are
// called without the lock. A job must not call this on a pool thread, which would then join
// itself.
void WorkPool::stop() {
    std::deque<Waiting> cancelled;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        cancelled.swap(queue_);
    }
    wake_.notify_all();
    for (Waiting& w : cancelled)
        w.job(Start::Stopping);
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
    threads_.clear();
}

void WorkPool::work(int niceness) {
    // On Linux the nice value belongs to the thread: this lowers only the pool's own threads.
    if (niceness > 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
    for (;;) {
        Waiting w;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Empty after the wait means the pool is stopping.
            if (queue_.empty())
                return;
            w = std::move(queue_.front());
            queue_.pop_front();
            --idle_;
        }
        // Strictly greater: with a limit of 5000, a job that waited exactly 5000 ms still runs.
        bool late = limits_.maxWaitMs > 0 && clock_() - w.sinceMs > limits_.maxWaitMs;
        w.job(late ? Start::TooLate : Start::Run);
        std::lock_guard lock(mutex_);
        ++idle_;
    }
}

} // namespace server
