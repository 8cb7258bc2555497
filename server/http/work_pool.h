#pragma once
// A fixed set of threads for slow work (password hashing) beside the request threads, so that a
// burst of logins waits in its own queue while every other request is answered.
//
// Its threads run at a lower scheduling priority (a positive nice value): when the cores are
// busy, the quick game requests go first and hashing takes the rest of the time.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class WorkPool {
public:
    // A job is called with true to do its work, or with false when the pool stops before it ran
    // (so that whoever waits for it can be answered).
    using Job = std::function<void(bool run)>;

    WorkPool(int threads, int niceness);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Queues the job; false (and the job is not kept) once the pool is stopping.
    bool submit(Job job);
    // Lets running jobs finish, cancels the queued ones and joins the threads.
    void stop();

private:
    void work(int niceness);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace server
