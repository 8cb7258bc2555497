#pragma once
// Helpers of the fetcher's tests: one fetch run to its end on the loop, and the fetcher's settings
// put back as they were after a test.
#include "engine/core/Loop.h"
#include "engine/loader/FetchCache.h"
#include "engine/loader/Fetcher.h"

#include <gtest/gtest.h>

#include <string>

namespace fetchtest {

struct Outcome {
    bool done = false, failed = false;
    std::string bytes, error;
    bool over() const { return done || failed; }
};

inline Outcome fetch(engine::Loop& loop, const std::string& src) {
    Outcome o;
    engine::FetchHandlers h;
    h.done = [&o](std::string bytes) {
        o.done = true;
        o.bytes = std::move(bytes);
    };
    h.error = [&o](const std::string& e) {
        o.failed = true;
        o.error = e;
    };
    auto handle = engine::Fetcher::fetch(src, std::move(h));
    EXPECT_TRUE(loop.waitUntil([&] { return o.over(); })) << src;
    handle->cancel();
    return o;
}

// Base, limits and cache folder as they were before the test.
struct SettingsKept {
    std::string base = engine::Fetcher::base();
    engine::FetchLimits limits = engine::Fetcher::limits();
    std::filesystem::path cache = engine::FetchCache::folder();
    ~SettingsKept() {
        engine::Fetcher::setBase(base);
        engine::Fetcher::setLimits(limits);
        engine::FetchCache::setFolder(cache);
    }
};

} // namespace fetchtest
