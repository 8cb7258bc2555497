/*
 * Runs jobs on worker threads and posts what they return to the loop in the order the jobs of a
 * lane were given. submit() numbers a job within its lane and queues it; work() takes it, runs it
 * without the lock, and passes the outcome to finished(), which holds it until its turn comes. One
 * mutex guards queue, lanes and thread list, and stopping_ makes later submissions and results
 * drop out.
 */
#include "engine/core/WorkPool.h"

#include "engine/core/Loop.h"

#include <stdexcept>

namespace engine {
namespace {
std::mutex g_exitMutex;
std::vector<std::function<void()>>& exitHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
void runExitHooks() {
    // The list is copied so that the hooks run without g_exitMutex; a hook that calls
    // atWorkerExit() would otherwise deadlock.
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard<std::mutex> lock(g_exitMutex);
        hooks = exitHooks();
    }
    for (auto& h : hooks)
        h();
}
} // namespace

void WorkPool::atWorkerExit(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(g_exitMutex);
    exitHooks().push_back(std::move(fn));
}

WorkPool::WorkPool(Loop& loop, int threads)
    : loop_(loop), threadCount_(threads < 1 ? 1 : threads) {}

WorkPool::~WorkPool() {
    {
        // Setting the flag under the lock means no worker can miss it between testing its wait
        // condition and going to sleep. The joins come after the lock is released, since workers
        // need it to leave.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t.join();
}

void WorkPool::submit(Job job, std::string name, const std::string& lane) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        queue_.push_back(Queued{lane, lanes_[lane].nextSeq++, std::move(job), std::move(name)});
        if (idle_ == 0 && threads_.size() < static_cast<std::size_t>(threadCount_))
            threads_.emplace_back([this] { work(); });
    }
    wake_.notify_one();
}

void WorkPool::work() {
    for (;;) {
        Queued q;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (stopping_) {
                lock.unlock();
                runExitHooks();
                return;
            }
            q = std::move(queue_.front());
            queue_.pop_front();
        }
        std::function<void()> result;
        try {
            result = q.job();
        } catch (const std::exception& e) {
            // The text is copied because the exception is gone once the task runs. A failed job
            // still yields a result, so its number leaves no gap that would stall the lane.
            result = [what = std::string(e.what())] { throw std::runtime_error(what); };
        } catch (...) {
            result = [] { throw std::runtime_error("unknown exception"); };
        }
        finished(q.lane, q.seq, std::move(result), std::move(q.name));
    }
}

void WorkPool::finished(const std::string& laneName, std::uint64_t seq,
                        std::function<void()> result, std::string name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_)
        return;
    Lane& lane = lanes_[laneName];
    // If results 1 and 2 come before 0, both stay in held; the arrival of 0 then posts all three
    // and leaves nextPost at 3.
    lane.held.emplace(seq, std::make_pair(std::move(result), std::move(name)));
    // Posting under the lock keeps the loop's task list in the jobs' order.
    for (auto it = lane.held.find(lane.nextPost); it != lane.held.end();
         it = lane.held.find(lane.nextPost)) {
        auto fn = std::move(it->second.first);
        auto n = std::move(it->second.second);
        lane.held.erase(it);
        ++lane.nextPost;
        loop_.post(fn ? std::move(fn) : std::function<void()>([] {}), std::move(n));
    }
}

} // namespace engine
