/*
 * Drives handlers from one thread: turn() works out how long it may wait, pollIo() sleeps in
 * poll() and calls the descriptor callbacks and pollers, then runDue() runs posted tasks, due
 * timers and at most one frame. run() repeats turns in real time, while advance() steps a virtual
 * clock from deadline to deadline without waiting. The task list has a mutex, and post() ends a
 * sleeping poll() through a pipe; timers, watches, pollers and frame handlers have no lock and
 * belong to the loop's thread. Handlers may change these tables while they run, so dispatch works
 * on copies and looks ids up again.
 */
#include "engine/core/Loop.h"

#include "engine/core/Log.h"
#include "engine/core/WorkPool.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace engine {
namespace {
Loop* g_current = nullptr;
}

Loop::Loop(Time time) : virtual_(time == Time::Virtual), start_(std::chrono::steady_clock::now()) {
    // A failure throws before the loop joins the chain below, so g_current cannot point at a loop
    // that was never built.
    if (::pipe(wakeFd_) != 0)
        throw std::runtime_error("cannot create the loop's wake-up pipe");
    // Both ends are non-blocking: pollIo() drains the read end until nothing is left, which would
    // otherwise hang, and post() must not stall on a full pipe.
    for (int fd : wakeFd_)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    nextFrame_ = 1000.0 / fps_;
    static std::uint64_t serials = 0;
    serial_ = ++serials;
    previous_ = g_current;
    g_current = this;
}

Loop::~Loop() {
    // This has to come first, because workers deliver through post(), which needs the task list,
    // its mutex and the pipe closed further down.
    pool_.reset(); // waits for running jobs; their results are dropped with the tasks below
    // Unlink this loop from the chain of live loops, wherever it stands: loops held by pointers
    // may end in any order, and the current one must never be one that is gone.
    if (g_current == this) {
        g_current = previous_;
    } else {
        // With loops A, B and C created in that order, ending B makes C's previous_ point to A, so
        // ending C later restores A.
        for (Loop* l = g_current; l; l = l->previous_)
            if (l->previous_ == this) {
                l->previous_ = previous_;
                break;
            }
    }
    ::close(wakeFd_[0]);
    ::close(wakeFd_[1]);
}

Loop& Loop::current() {
    if (!g_current)
        throw std::logic_error("no engine::Loop exists");
    return *g_current;
}

namespace {
double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}
} // namespace

// Adds to guard() the bookkeeping for turn(): the slowest handler since the turn began is kept by
// name. The time includes logging a caught exception.
void Loop::handle(const std::string& handlerName, const std::function<void()>& fn) {
    // A copy: the handler may remove its own entry (a poller re-arming itself), and with it the
    // text the reference points into.
    std::string name = handlerName;
    auto t = std::chrono::steady_clock::now();
    guard(name, fn);
    double ms = msSince(t);
    if (ms > turnSlowestMs_) {
        turnSlowestMs_ = ms;
        turnSlowest_ = name;
    }
}

bool Loop::exists() {
    return g_current != nullptr;
}

double Loop::now() const {
    if (virtual_)
        return virtualNow_;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
        .count();
}

void Loop::guard(const std::string& name, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        logError("error while handling " + name + ": " + e.what());
    } catch (...) {
        logError("error while handling " + name + ": unknown exception");
    }
}

Loop::TimerId Loop::setTimeout(double ms, std::function<void()> fn, std::string name) {
    TimerId id = nextTimer_++;
    double due = now() + std::max(0.0, ms);
    timers_[id] = Timer{id, due, 0, std::move(fn), std::move(name)};
    // Entries with equal due times stay in insertion order in the multimap, so timers due at the
    // same moment run in the order they were set.
    timerQueue_.emplace(due, id);
    return id;
}

Loop::TimerId Loop::setInterval(double ms, std::function<void()> fn, std::string name) {
    TimerId id = nextTimer_++;
    // The floor of 1 ms keeps the interval above zero, since runOneTimer() takes zero to mean a
    // one-shot timer.
    double interval = std::max(1.0, ms);
    double due = now() + interval;
    timers_[id] = Timer{id, due, interval, std::move(fn), std::move(name)};
    timerQueue_.emplace(due, id);
    return id;
}

void Loop::clearTimer(TimerId id) {
    // The entry in timerQueue_ stays behind; runOneTimer() discards it when its time comes and it
    // finds no timer with that id.
    timers_.erase(id);
}

bool Loop::hasTimer(TimerId id) const {
    return timers_.count(id) != 0;
}

std::uint64_t Loop::addFrameHandler(int order, std::function<void()> fn, std::string name) {
    auto h = std::make_shared<FrameHandler>(
        FrameHandler{nextHandler_++, order, std::move(fn), std::move(name)});
    // upper_bound places a new handler after those of equal order, so handlers of one phase run in
    // the order they were added.
    auto pos = std::upper_bound(frameHandlers_.begin(), frameHandlers_.end(), order,
                                [](int o, const auto& e) { return o < e->order; });
    frameHandlers_.insert(pos, h);
    return h->id;
}

void Loop::removeFrameHandler(std::uint64_t id) {
    for (auto it = frameHandlers_.begin(); it != frameHandlers_.end(); ++it) {
        if ((*it)->id == id) {
            (*it)->removed = true;
            frameHandlers_.erase(it);
            return;
        }
    }
}

void Loop::setFrameRate(double fps) {
    // Written as a negation so that NaN is rejected too.
    if (!(fps > 0) || fps > 1000)
        throw std::invalid_argument("frame rate out of range");
    fps_ = fps;
    // A faster rate pulls the pending frame closer, but a slower one leaves it where it is and
    // takes effect from the frame after.
    nextFrame_ = std::min(nextFrame_, now() + 1000.0 / fps_);
}

void Loop::post(std::function<void()> fn, std::string name) {
    {
        std::lock_guard<std::mutex> lock(taskMutex_);
        tasks_.emplace_back(std::move(fn), std::move(name));
    }
    char c = 1;
    // The result can be ignored: if the pipe is full it is already readable, so poll() wakes
    // anyway.
    [[maybe_unused]] auto n = ::write(wakeFd_[1], &c, 1);
}

void Loop::setWorkers(int n) {
    // Ending the old pool waits for its running jobs and drops their results; the next offload()
    // builds a pool of the new size if n is above zero.
    pool_.reset();
    workers_ = std::max(0, n);
}

void Loop::offload(std::function<std::function<void()>()> job, std::string name,
                   const std::string& lane) {
    int n = workers_;
    if (n < 0) // decoding a picture or a sound is one core's work; two keep one from the other
        n = virtual_ ? 0 : 2;
    if (n == 0) {
        std::function<void()> result;
        try {
            result = job();
        } catch (const std::exception& e) {
            // The error is rethrown from the posted task, so it is logged under the job's name on
            // a later turn, as with a real worker.
            result = [what = std::string(e.what())] { throw std::runtime_error(what); };
        }
        // An empty result is replaced by a function that does nothing, because calling an empty
        // std::function throws.
        post(result ? std::move(result) : std::function<void()>([] {}), std::move(name));
        return;
    }
    if (!pool_)
        pool_ = std::make_unique<WorkPool>(*this, n);
    pool_->submit(std::move(job), std::move(name), lane);
}

// The loop does not own fd and never closes it. Unwatch it before closing it, or poll() reports
// the dead descriptor on each turn.
Loop::FdId Loop::watchFd(int fd, short events, std::function<void(short)> fn, std::string name) {
    FdId id = nextFd_++;
    fds_[id] = Fd{fd, events, std::move(fn), std::move(name)};
    return id;
}

void Loop::updateFd(FdId id, short events) {
    auto it = fds_.find(id);
    if (it != fds_.end())
        it->second.events = events;
}

void Loop::unwatchFd(FdId id) {
    fds_.erase(id);
}

std::uint64_t Loop::addPoller(std::function<void()> fn, double maxWaitMs, std::string name) {
    std::uint64_t id = nextPoller_++;
    pollers_[id] = Poller{std::move(fn), maxWaitMs, std::move(name)};
    return id;
}

void Loop::removePoller(std::uint64_t id) {
    pollers_.erase(id);
}

void Loop::runTasks() {
    std::vector<std::pair<std::function<void()>, std::string>> batch;
    {
        std::lock_guard<std::mutex> lock(taskMutex_);
        // Swapping lets tasks run without the lock, so they can call post() themselves. What they
        // post waits for the next turn, so a task that reposts itself cannot hold up timers and
        // frames.
        batch.swap(tasks_);
    }
    for (auto& [fn, name] : batch)
        handle(name, fn);
}

bool Loop::runOneTimer() {
    while (!timerQueue_.empty()) {
        auto it = timerQueue_.begin();
        if (it->first > now())
            return false;
        TimerId id = it->second;
        double due = it->first;
        timerQueue_.erase(it);
        auto t = timers_.find(id);
        // The due time must match as well as the id, so an entry left from an earlier schedule
        // does not fire the timer.
        if (t == timers_.end() || t->second.due != due)
            continue; // cleared or stale entry
        std::function<void()> fn = t->second.fn;
        std::string name = t->second.name;
        if (t->second.interval > 0) {
            // The next run counts from the planned time, not from now, so intervals do not drift:
            // a 10 ms interval due at 100 but run at 103 is next due at 110. It is queued before
            // the callback, which can therefore clear its own timer.
            t->second.due = due + t->second.interval;
            timerQueue_.emplace(t->second.due, id);
        } else {
            timers_.erase(t);
        }
        handle(name, fn);
        return true;
    }
    return false;
}

void Loop::runFrame() {
    ++frames_;
    // Handlers added during this frame wait for the next one; removed ones are skipped.
    auto snapshot = frameHandlers_;
    for (auto& h : snapshot) {
        if (!h->removed)
            handle(h->name, h->fn);
    }
}

void Loop::runDue() {
    runTasks();
    while (runOneTimer()) {
    }
    if (now() >= nextFrame_) {
        double period = 1000.0 / fps_;
        // After a long stall, do not replay every missed frame.
        nextFrame_ = std::max(nextFrame_ + period, now() - period + 1e-9);
        // At 50 fps the period is 20 ms. A frame due at 100 and run at 105 leaves the next at 120,
        // keeping the rhythm; run at 300, the line above gives just over 280, which is past, so
        // the next is 320.
        if (nextFrame_ <= now())
            nextFrame_ = now() + period;
        runFrame();
    }
}

double Loop::nextDeadline() const {
    double d = nextFrame_;
    if (!timerQueue_.empty())
        d = std::min(d, timerQueue_.begin()->first);
    return d;
}

void Loop::pollIo(double waitMs) {
    for (auto& [id, p] : pollers_)
        waitMs = std::min(waitMs, p.maxWait);
    std::vector<pollfd> pfds;
    std::vector<FdId> ids;
    pfds.reserve(fds_.size() + 1);
    pfds.push_back({wakeFd_[0], POLLIN, 0});
    for (auto& [id, f] : fds_) {
        pfds.push_back({f.fd, f.events, 0});
        ids.push_back(id);
    }
    // Rounds up to whole milliseconds, so 0.2 becomes 1 rather than 0 and the loop does not spin
    // just before a deadline.
    int timeout = waitMs <= 0 ? 0 : static_cast<int>(std::min(waitMs, 1000.0) + 0.999);
    auto polled = std::chrono::steady_clock::now();
    int n = ::poll(pfds.data(), pfds.size(), timeout);
    waitedMs_ += msSince(polled);
    if (n < 0 && errno != EINTR)
        logError("poll failed");
    if (pfds[0].revents & POLLIN) {
        char buf[256];
        while (::read(wakeFd_[0], buf, sizeof buf) > 0) {
        }
    }
    for (std::size_t i = 1; i < pfds.size(); ++i) {
        if (!pfds[i].revents)
            continue;
        // ids is one shorter than pfds, whose first entry is the wake-up pipe. Ids are not reused,
        // so a watch added by an earlier callback cannot be mistaken for one that is gone.
        auto it = fds_.find(ids[i - 1]);
        if (it == fds_.end())
            continue; // unwatched by an earlier callback
        short rev = pfds[i].revents;
        // The callback is copied because it may unwatch itself, which destroys the stored function
        // while it runs.
        auto fn = it->second.fn;
        handle(it->second.name, [&] { fn(rev); });
    }
    // Pollers run on every turn (they pump window-system events).
    std::vector<std::uint64_t> pids;
    for (auto& [id, p] : pollers_)
        pids.push_back(id);
    for (auto id : pids) {
        auto it = pollers_.find(id);
        if (it == pollers_.end())
            continue;
        auto fn = it->second.fn;
        handle(it->second.name, fn);
    }
}

void Loop::turn(double maxWaitMs) {
    double wait = maxWaitMs;
    {
        std::lock_guard<std::mutex> lock(taskMutex_);
        if (!tasks_.empty())
            wait = 0;
    }
    if (!virtual_)
        wait = std::min(wait, std::max(0.0, nextDeadline() - now()));
    auto started = std::chrono::steady_clock::now();
    waitedMs_ = 0;
    turnSlowestMs_ = 0;
    turnSlowest_.clear();
    pollIo(wait);
    runDue();
    // Time slept in poll() is subtracted, so an idle turn does not count as a long one.
    double busy = msSince(started) - waitedMs_;
    ++stats_.turns;
    if (busy > stats_.longestMs) {
        stats_.longestMs = busy;
        stats_.longestWhat = turnSlowest_;
        stats_.longestWhatMs = turnSlowestMs_;
    }
}

void Loop::run() {
    if (virtual_)
        throw std::logic_error("Loop::run needs real time; use advance() in tests");
    // A quit() made before run() is forgotten here; one made by a handler takes effect when the
    // current turn ends.
    quit_ = false;
    while (!quit_)
        turn(1000);
}

void Loop::advance(double ms) {
    if (!virtual_)
        throw std::logic_error("Loop::advance needs virtual time");
    double target = virtualNow_ + std::max(0.0, ms);
    for (;;) {
        pollIo(0);
        runDue();
        double next = nextDeadline();
        if (next > target)
            break;
        // The clock jumps to the next deadline, never backwards. With a timer at 20 and a frame at
        // 33.3, advance(50) from 0 stops at both and then at 50, so each handler sees its own due
        // time in now().
        virtualNow_ = std::max(virtualNow_, next);
    }
    virtualNow_ = target;
    pollIo(0);
    runDue();
}

bool Loop::waitUntil(const std::function<bool()>& done, double realTimeoutMs) {
    auto start = std::chrono::steady_clock::now();
    while (!done()) {
        double spent =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (spent >= realTimeoutMs)
            return done();
        // Slices of at most 10 ms let done() be checked again even when nothing wakes the loop.
        turn(std::min(10.0, realTimeoutMs - spent));
    }
    return true;
}

} // namespace engine

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig (through cairo), HarfBuzz and GLib keep their configuration and caches for the life
// of the process and never free them; D-Bus keeps the connection of SDL's input-method and
// screensaver support. Every program of the engine runs a Loop, so this file is always linked and
// the leak checker of sanitized builds learns it here, once.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this function by name and ignores leaks whose allocation stack matches
    // one of these patterns.
    return "leak:libfontconfig.so\nleak:libpango\nleak:libglib\nleak:libgobject\n"
           "leak:libharfbuzz\nleak:libdbus-1.so\n";
}
#endif
