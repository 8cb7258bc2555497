/*
 * Checks the filter list that the Filter helpers build on a sprite. Glows and the grey matrix are
 * appended in call order, so the test reads them by position; removal is checked for the grey
 * matrix alone and then for the whole list.
 */
#include "mkit/utils/Filter.h"

#include "engine/display/Filters.h"
#include "engine/display/Sprite.h"

#include <gtest/gtest.h>

using namespace mkit;

TEST(Filter, GlowsAndTheGreyMatrixAreAppendedAndTakenAway) {
    auto s = engine::make<engine::Sprite>();
    Filter::bitBorder(*s, 0x00ff00);
    Filter::lightBorder(*s, 0xff0000);
    Filter::lightBorder(*s, 0xff0000, 8);
    ASSERT_EQ(s->filters().size(), 3u);
    struct Want {
        std::uint32_t color;
        double blur, strength;
    } want[] = {{0x00ff00, 2, 6}, {0xff0000, 4, 2}, {0xff0000, 8, 2}};
    for (int i = 0; i < 3; ++i) {
        auto* g = dynamic_cast<engine::GlowFilter*>(s->filters()[i].get());
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->color, want[i].color);
        EXPECT_EQ(g->alpha, 1);
        EXPECT_EQ(g->blurX, want[i].blur);
        EXPECT_EQ(g->blurY, want[i].blur);
        EXPECT_EQ(g->strength, want[i].strength);
        EXPECT_EQ(g->quality, 1);
        EXPECT_FALSE(g->inner);
        EXPECT_FALSE(g->knockout);
    }
    Filter::discoloration(*s);
    auto* grey = dynamic_cast<engine::ColorMatrixFilter*>(s->filters().back().get());
    ASSERT_NE(grey, nullptr);
    // The three colour rows have the same weights, which add up to 1 (0.3086 + 0.6094 + 0.082), so
    // white stays white; the last row leaves alpha alone.
    EXPECT_EQ(grey->matrix, (engine::ColorMatrixFilter::Values{
                                0.3086, 0.6094, 0.082, 0, 0, 0.3086, 0.6094, 0.082, 0, 0, //
                                0.3086, 0.6094, 0.082, 0, 0, 0,      0,      0,     1, 0}));
    // Another colour matrix stays; only the grey ones go.
    auto list = s->filters();
    list.push_back(std::make_shared<engine::ColorMatrixFilter>());
    s->setFilters(list);
    Filter::colorration(*s);
    // Three glows, the grey matrix and the added one make five; without the grey one four are
    // left, and the added one moves to index 3.
    ASSERT_EQ(s->filters().size(), 4u);
    EXPECT_NE(dynamic_cast<engine::ColorMatrixFilter*>(s->filters()[3].get()), nullptr);
    Filter::clean(*s);
    EXPECT_TRUE(s->filters().empty());
}
