/*
 * Checks the text that CT writes to the trace, its caller tag and its on/off switch.
 */
#include "mkit/utils/debug/CT.h"
#include "engine/core/Log.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

using namespace mkit;

namespace {
// Both names are part of the expected tag, so renaming either changes the checked text.
struct Loader {
    void load() { CT::trace("加载失败", "main", 3, 1.5, true); }
};
} // namespace

TEST(CT, TraceTagsTheCallerAndJoinsValuesWithSpaces) {
    fixtures::TraceCapture log;
    Loader().load();
    EXPECT_TRUE(log.contains("[Loader/load()] 加载失败 main 3 1.5 true")) << log.text();
    log.clear();
    CT::scan("lonely");
    EXPECT_TRUE(log.contains("[scan] lonely\n")) << log.text();
    // Turning traceMode off silences trace() but not scanFunc(); the flag is global, so it goes
    // back on.
    MkitSetting::traceMode = false;
    CT::trace("hidden");
    CT::scanFunc("flag", "fn");
    MkitSetting::traceMode = true;
    EXPECT_FALSE(log.contains("hidden"));
    EXPECT_TRUE(log.contains("[flag] fn"));
}
