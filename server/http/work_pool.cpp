#include "http/work_pool.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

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

bool WorkPool::displace(size_t than, Job& out) {
    auto most = queues_.end();
    for (auto it = queues_.begin(); it != queues_.end(); ++it)
        if (most == queues_.end() || it->second.size() > most->second.size())
            most = it;
    if (most == queues_.end() || most->second.size() <= than + 1)
        return false; // nobody holds more than the newcomer would
    out = std::move(most->second.back().job);
    most->second.pop_back();
    --queued_;
    return true;
}

WorkPool::Submitted WorkPool::submit(const std::string& key, Job job) {
    Job displaced;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return Submitted::Stopping;
        auto mine = queues_.find(key);
        size_t held = mine == queues_.end() ? 0 : mine->second.size();
        // Jobs an idle thread takes at once do not wait: they do not count against the bounds.
        if (held >= limits_.maxQueuedPerKey + idle_)
            return Submitted::Full;
        if (queued_ >= limits_.maxQueued + idle_ && !displace(held, displaced))
            return Submitted::Full;
        // Every key in queues_ has one place in turns_ (a key whose jobs were all displaced
        // keeps its place until a thread passes it).
        auto [it, fresh] = queues_.try_emplace(key);
        if (fresh)
            turns_.push_back(key);
        it->second.push_back({std::move(job), clock_()});
        ++queued_;
    }
    wake_.notify_one();
    if (displaced)
        displaced(Start::Displaced);
    return Submitted::Queued;
}

size_t WorkPool::queued() const {
    std::lock_guard lock(mutex_);
    return queued_;
}

size_t WorkPool::queued(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = queues_.find(key);
    return it == queues_.end() ? 0 : it->second.size();
}

void WorkPool::stop() {
    std::vector<Job> cancelled;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (const std::string& key : turns_)
            for (Waiting& w : queues_[key])
                cancelled.push_back(std::move(w.job));
        queues_.clear();
        turns_.clear();
        queued_ = 0;
    }
    wake_.notify_all();
    for (Job& job : cancelled)
        job(Start::Stopping);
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
            wake_.wait(lock, [this] { return stopping_ || queued_ > 0; });
            if (queued_ == 0)
                return;
            // The key whose turn it is gives its oldest job and goes to the back of the line
            // while it has more (a key whose jobs were displaced may have none left).
            for (;;) {
                std::string key = std::move(turns_.front());
                turns_.pop_front();
                auto it = queues_.find(key);
                if (it == queues_.end() || it->second.empty()) {
                    if (it != queues_.end())
                        queues_.erase(it);
                    continue;
                }
                w = std::move(it->second.front());
                it->second.pop_front();
                if (it->second.empty())
                    queues_.erase(it);
                else
                    turns_.push_back(std::move(key));
                break;
            }
            --queued_;
            --idle_;
        }
        bool late = limits_.maxWaitMs > 0 && clock_() - w.sinceMs > limits_.maxWaitMs;
        w.job(late ? Start::TooLate : Start::Run);
        std::lock_guard lock(mutex_);
        ++idle_;
    }
}

} // namespace server
