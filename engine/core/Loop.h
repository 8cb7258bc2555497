#pragma once
// The one event loop of the program: clock, timers, frame ticks, posted tasks and I/O.
//
// Everything the game sees runs on the loop's thread. Time is read from `now()`, milliseconds since
// the loop started: real time in the application, virtual time in tests, where the test moves the
// clock with `advance(ms)` and every timer, frame tick and tween due in between runs in order.
//
// Each handler the loop calls (a timer, a frame phase, a task, an I/O callback) runs inside
// `guard(name, ...)`: an exception thrown there is logged with the handler's name and ends that
// handler only; the loop goes on with the next one.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class WorkPool;

class Loop {
public:
    using TimerId = std::uint64_t;
    using FdId = std::uint64_t;

    enum class Time { Real, Virtual };

    explicit Loop(Time time = Time::Real);
    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // The loop of this program (the most recently constructed one still alive).
    static Loop& current();
    static bool exists();

    bool isVirtual() const { return virtual_; }
    // Unique among all loops of the process (a new loop may reuse an old one's address).
    std::uint64_t serial() const { return serial_; }
    // Milliseconds since the loop started.
    double now() const;

    // Timers. The callback runs once after `ms` (or every `ms` for an interval).
    TimerId setTimeout(double ms, std::function<void()> fn, std::string name = "timer");
    TimerId setInterval(double ms, std::function<void()> fn, std::string name = "interval");
    void clearTimer(TimerId id);
    bool hasTimer(TimerId id) const;

    // Frame ticks at `frameRate()` per second. Phases run in ascending order of `order`
    // (enter-frame broadcasting, then rendering, ...). Returns an id for removeFrameHandler.
    std::uint64_t addFrameHandler(int order, std::function<void()> fn, std::string name);
    void removeFrameHandler(std::uint64_t id);
    void setFrameRate(double fps);
    double frameRate() const { return fps_; }
    std::uint64_t frameCount() const { return frames_; }

    // The only door from other threads into the loop. Thread-safe.
    void post(std::function<void()> fn, std::string name = "task");

    // Work off the loop's thread (engine/core/WorkPool.h): `job` runs on a worker and returns the
    // function that hands its result over; that runs on a later turn as a posted task, in the
    // order the jobs of the same lane were given. A virtual loop runs the job at once, inside
    // offload(), and still hands the result over on a later turn, so tests stay exact;
    // setWorkers(n) with n > 0 gives it real workers (and 0 makes a real loop work in place the
    // same way).
    void offload(std::function<std::function<void()>()> job, std::string name = "work",
                 const std::string& lane = "");
    void setWorkers(int n);

    // File descriptors watched with poll(); the callback gets the returned events.
    FdId watchFd(int fd, short events, std::function<void(short)> fn, std::string name = "io");
    void updateFd(FdId id, short events);
    void unwatchFd(FdId id);

    // Something to call on every turn of the loop (an SDL event pump), and the longest time the
    // loop may wait between two turns while it is registered.
    std::uint64_t addPoller(std::function<void()> fn, double maxWaitMs, std::string name);
    void removePoller(std::uint64_t id);

    // Runs until quit(). Real time only.
    void run();
    void quit() { quit_ = true; }
    bool quitting() const { return quit_; }

    // One turn: waits at most `maxWaitMs` of real time for I/O or posted tasks, then handles what
    // is due. In virtual time the clock does not move here.
    void turn(double maxWaitMs);

    // Virtual time: moves the clock forward by `ms`, running every timer and frame due on the way,
    // in time order. Posted tasks and ready I/O are handled between steps.
    void advance(double ms);
    void runFor(double ms) { advance(ms); }
    // Handles I/O and posted tasks (real waiting, virtual clock unchanged) until `done()` holds or
    // `realTimeoutMs` of real time passed. Returns done(). The default bound is generous: it only
    // guards against a peer that never answers, and a sanitized build on a busy machine can take
    // seconds for what is instant elsewhere.
    bool waitUntil(const std::function<bool()>& done, double realTimeoutMs = 20000);

    // Runs fn, logging an exception with the handler's name instead of letting it escape.
    static void guard(const std::string& name, const std::function<void()>& fn);

    // How long the loop's thread went without waiting: the longest turn of real time (I/O,
    // posted tasks, timers and the frame handled in one go, the wait excluded) since the loop
    // started or the last reset, and the one handler that took most of that turn. Probes read it
    // to find hitches; the cost is two clock reads per handler.
    struct TurnStats {
        double longestMs = 0;
        std::string longestWhat; // the slowest handler of that turn
        double longestWhatMs = 0;
        std::uint64_t turns = 0;
    };
    const TurnStats& turnStats() const { return stats_; }

private:
    struct Timer {
        TimerId id;
        double due;
        double interval; // 0 for one-shot
        std::function<void()> fn;
        std::string name;
    };
    struct FrameHandler {
        std::uint64_t id;
        int order;
        std::function<void()> fn;
        std::string name;
        bool removed = false;
    };
    struct Fd {
        int fd;
        short events;
        std::function<void(short)> fn;
        std::string name;
    };
    struct Poller {
        std::function<void()> fn;
        double maxWait;
        std::string name;
    };

    void runDue(); // timers and frame due at the current time
    void runTasks();
    void runFrame();
    void pollIo(double waitMs);
    double nextDeadline() const;
    bool runOneTimer(); // the earliest due timer, if any is due now
    // guard() with the handler's time noted for the turn statistics.
    void handle(const std::string& name, const std::function<void()>& fn);

    bool virtual_;
    std::chrono::steady_clock::time_point start_;
    double virtualNow_ = 0;
    bool quit_ = false;

    TimerId nextTimer_ = 1;
    std::multimap<double, TimerId> timerQueue_;
    std::map<TimerId, Timer> timers_;

    double fps_ = 30;
    double nextFrame_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t nextHandler_ = 1;
    std::vector<std::shared_ptr<FrameHandler>> frameHandlers_;

    std::mutex taskMutex_;
    std::vector<std::pair<std::function<void()>, std::string>> tasks_;
    int wakeFd_[2] = {-1, -1};

    FdId nextFd_ = 1;
    std::map<FdId, Fd> fds_;
    std::uint64_t nextPoller_ = 1;
    std::map<std::uint64_t, Poller> pollers_;

    Loop* previous_ = nullptr;
    std::uint64_t serial_ = 0;

    int workers_ = -1; // -1: the default (none in virtual time, a few in real time)
    std::unique_ptr<WorkPool> pool_;

    TurnStats stats_;
    double waitedMs_ = 0;      // in poll() during this turn
    double turnSlowestMs_ = 0; // the slowest handler of this turn
    std::string turnSlowest_;
};

} // namespace engine
