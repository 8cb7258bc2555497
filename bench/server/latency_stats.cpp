/*
 * Collects the latencies of named calls in memory and turns them into percentiles and a printed
 * table. Load threads add samples and outcomes under one mutex, which guards the maps; the two
 * totals are atomics that can be read without it. Percentiles are worked out from the raw samples
 * on request, so memory grows with the number of calls.
 */
#include "latency_stats.h"

#include <algorithm>

namespace bench {

void LatencyStats::add(const std::string& name, double ms) {
    std::lock_guard lock(mutex_);
    ms_[name].push_back(ms);
}

void LatencyStats::timeout(const std::string& name) {
    ++timeouts_;
    std::lock_guard lock(mutex_);
    ++timeoutsOf_[name];
}

void LatencyStats::failure(const std::string& name) {
    ++failures_;
    std::lock_guard lock(mutex_);
    ++failuresOf_[name];
}

void LatencyStats::refusal(const std::string& name) {
    std::lock_guard lock(mutex_);
    ++refusalsOf_[name];
}

size_t LatencyStats::count(const std::string& name) {
    std::lock_guard lock(mutex_);
    // Indexing creates an empty entry for an unknown name, and print() would then list it.
    return ms_[name].size();
}

double LatencyStats::percentile(const std::string& name, double p) {
    std::lock_guard lock(mutex_);
    std::vector<double>& v = ms_[name];
    if (v.empty())
        return 0;
    // The index is p * n, capped at the last sample: with 10 samples, 0.5 gives index 5 and 1.0
    // gives 10, cut to 9, the maximum.
    size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    // Reorders the stored samples in place, so their order of arrival is lost.
    std::nth_element(v.begin(), v.begin() + static_cast<long>(i), v.end());
    return v[i];
}

void LatencyStats::print(double seconds, std::FILE* out) {
    std::vector<std::string> names;
    {
        // The lock ends with this block because percentile() takes the same mutex, which cannot be
        // locked twice by one thread.
        std::lock_guard lock(mutex_);
        for (auto& [name, v] : ms_)
            names.push_back(name);
        for (auto& [name, n] : failuresOf_)
            if (!ms_.count(name))
                names.push_back(name);
    }
    std::fprintf(out, "%-28s %8s %8s %8s %8s %8s %8s %6s %6s %6s\n", "endpoint", "requests",
                 "req/s", "p50 ms", "p90 ms", "p99 ms", "max ms", "refuse", "fail", "t/out");
    for (const std::string& name : names) {
        double p50 = percentile(name, 0.5), p90 = percentile(name, 0.9);
        double p99 = percentile(name, 0.99), mx = percentile(name, 1.0);
        std::lock_guard lock(mutex_);
        size_t n = ms_[name].size();
        std::fprintf(out, "%-28s %8zu %8.0f %8.2f %8.2f %8.2f %8.2f %6ld %6ld %6ld\n", name.c_str(),
                     n, static_cast<double>(n) / seconds, p50, p90, p99, mx, refusalsOf_[name],
                     failuresOf_[name], timeoutsOf_[name]);
    }
}

} // namespace bench
