#include "engine/platform/web/WebVoices.h"

#include <gtest/gtest.h>

#include <vector>

using engine::web::WebVoices;

// Every slot taken refuses the next pass; a stopped pass's id is never given again, so the
// page's late word about its end cannot reach the pass that took the slot after it.
TEST(WebVoices, RefusesAPassWhenFullAndNeverGivesAnIdTwice) {
    WebVoices v(3);
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(v.begin(0, 1000, 0, true));
    EXPECT_EQ(v.begin(0, 1000, 0, true), 0u);
    EXPECT_EQ(v.busy(), 3);
    v.end(ids[1]);
    const std::uint32_t next = v.begin(0, 1000, 10, true);
    ASSERT_NE(next, 0u);
    for (auto id : ids)
        EXPECT_NE(next, id);
    EXPECT_EQ(v.find(ids[1]), nullptr);
    v.end(ids[1]); // the late end of the stopped pass
    EXPECT_NE(v.find(next), nullptr);
    EXPECT_EQ(v.busy(), 3);
    EXPECT_EQ(v.find(0), nullptr);
}

// When the page's audio starts, each silent pass with time left sounds from where loop time has
// brought it; a pass that reached its end meanwhile, and one already sounding, are left alone.
TEST(WebVoices, SilentPassesStartWhereLoopTimeHasBroughtThem) {
    struct Case {
        const char* what;
        double offsetMs, lengthMs, startedAt;
        bool sounding;
        bool starts;
        double positionMs;
    };
    const Case cases[] = {
        {"music asked for before the click", 0, 60000, 100, false, true, 4900},
        {"a pass resumed 2 s into its sound", 2000, 60000, 4000, false, true, 3000},
        {"an effect that ended before the click", 0, 300, 1000, false, false, 0},
        {"an effect that ends right at the click", 0, 4000, 1000, false, false, 0},
        {"a pass asked for after the click", 0, 1000, 5000, true, false, 0},
    };
    const double click = 5000;
    WebVoices v(8);
    std::vector<std::uint32_t> ids;
    for (const auto& c : cases)
        ids.push_back(v.begin(c.offsetMs, c.lengthMs, c.startedAt, c.sounding));
    const auto starts = v.startSilent(click);
    std::size_t next = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        if (!cases[i].starts) {
            EXPECT_TRUE(next == starts.size() || starts[next].id != ids[i]);
            continue;
        }
        ASSERT_LT(next, starts.size());
        EXPECT_EQ(starts[next].id, ids[i]);
        EXPECT_DOUBLE_EQ(starts[next].positionMs, cases[i].positionMs);
        EXPECT_TRUE(v.find(ids[i])->sounding);
        ++next;
    }
    EXPECT_EQ(next, starts.size());
    EXPECT_TRUE(v.startSilent(click + 10).empty()); // once started, a pass is not started again
    EXPECT_EQ(v.busy(), 5); // the ended ones still wait for their end on the loop
}
