#pragma once
// Latencies and outcomes of the load client, per endpoint, shared by its threads.
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace bench {

class LatencyStats {
public:
    void add(const std::string& name, double ms);
    void timeout(const std::string& name);
    // An HTTP error, an unreadable reply, or an `s` <= 0 the client did not expect.
    void failure(const std::string& name);
    // An `s` <= 0 that the game gives in play (a cool-down, a beaten monster, ...).
    void refusal(const std::string& name);

    long timeouts() const { return timeouts_; }
    long failures() const { return failures_; }
    size_t count(const std::string& name);
    double percentile(const std::string& name, double p);

    // One row per endpoint: requests, requests/s over `seconds`, p50, p90, p99, max.
    void print(double seconds, std::FILE* out = stdout);

private:
    std::mutex mutex_;
    std::map<std::string, std::vector<double>> ms_;
    std::map<std::string, long> timeoutsOf_, failuresOf_, refusalsOf_;
    std::atomic<long> timeouts_{0}, failures_{0};
};

} // namespace bench
