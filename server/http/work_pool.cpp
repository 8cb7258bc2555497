#include "http/work_pool.h"

#include <sys/resource.h>
#include <unistd.h>

namespace server {

WorkPool::WorkPool(int threads, int niceness) {
    for (int i = 0; i < std::max(1, threads); ++i)
        threads_.emplace_back([this, niceness] { work(niceness); });
}

WorkPool::~WorkPool() {
    stop();
}

bool WorkPool::submit(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void WorkPool::stop() {
    std::deque<Job> cancelled;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        cancelled.swap(queue_);
    }
    wake_.notify_all();
    for (Job& job : cancelled)
        job(false);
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
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job(true);
    }
}

} // namespace server
