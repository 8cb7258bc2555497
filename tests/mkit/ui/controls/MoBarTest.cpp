/*
 * Checks a progress bar made of a bar, a trailing bar behind it, a marker at the bar's end and a
 * caption. A value becomes a fraction of the full width, which the bar and marker take at once;
 * the trailing bar either jumps with them or, when an animated value falls, slides after them. The
 * tests read the parts' positions directly and move time on by hand through the harness.
 */
#include "mkit/ui/controls/MoBar.h"
#include "UiFixtures.h"
#include "engine/platform/headless/Harness.h"

#include <gtest/gtest.h>

using mkit::MoBar;

TEST(MoBar, CaptionWidthsAndMarker) {
    engine::headless::Harness h;
    auto bar = engine::make<MoBar>(uitest::clip("skin.test.Bar"));
    ASSERT_TRUE(bar->img_bar && bar->img_bufbar && bar->img_icon && bar->text_info);
    EXPECT_DOUBLE_EQ(bar->fullWidth(), 200);
    // The trailing bar starts under the bar, as wide; the marker at the bar's end.
    EXPECT_DOUBLE_EQ(bar->img_bufbar->x(), 10);
    // The bar's left edge is at x 10 in this skin, so a full bar of 200 puts the marker at 210.
    EXPECT_DOUBLE_EQ(bar->img_bufbar->y(), 5);
    EXPECT_DOUBLE_EQ(bar->img_bufbar->width(), 200);
    EXPECT_DOUBLE_EQ(bar->img_icon->x(), 210);
    EXPECT_DOUBLE_EQ(bar->img_icon->y(), 5);

    // The width is clamped to 0-200 but the caption isn't clamped above: 150 of 100 fills the bar
    // and still reads 150/100, while -5 reads as 0. For 12.5 of 40 the width is 200 * 0.3125 =
    // 62.5 and the marker stands at 72.5.
    struct Case {
        double cur, max, min;
        const char* caption;
        double width;
    } cases[] = {
        {30, 100, 0, "30/100", 60}, {150, 100, 0, "150/100", 200},  {-5, 100, 0, "0/100", 0},
        {5, 10, 5, "5/10", 200},    {12.5, 40, 0, "12.5/40", 62.5}, {0, 0, 0, "0/0", 0},
        {3, 3, 3, "3/3", 200},
    };
    for (auto& c : cases) {
        // The last argument turns the slide off, so the trailing bar can be checked right after
        // the call.
        bar->setValue(c.cur, c.max, c.min, false);
        EXPECT_EQ(bar->text_info->text(), c.caption);
        EXPECT_DOUBLE_EQ(bar->img_bar->width(), c.width) << c.caption;
        EXPECT_DOUBLE_EQ(bar->img_bufbar->width(), c.width) << c.caption;
        EXPECT_DOUBLE_EQ(bar->img_icon->x(), 10 + c.width) << c.caption;
    }
}

TEST(MoBar, AFallingValueLeavesATrailThatSlidesInHalfASecond) {
    engine::headless::Harness h;
    auto bar = engine::make<MoBar>(uitest::clip("skin.test.Bar"));
    h.stage()->addChild(bar);
    bar->setValue(30, 100);
    EXPECT_DOUBLE_EQ(bar->img_bar->width(), 60);
    EXPECT_DOUBLE_EQ(bar->img_icon->x(), 70);
    EXPECT_DOUBLE_EQ(bar->img_bufbar->width(), 200);
    // Halfway through the slide only the bounds are checked, which leaves the easing free. The
    // next step brings the total to 550 ms, past the end.
    h.advance(250);
    double mid = bar->img_bufbar->width();
    EXPECT_GT(mid, 60);
    EXPECT_LT(mid, 200);
    h.advance(300);
    EXPECT_DOUBLE_EQ(bar->img_bufbar->width(), 60);

    // Rising: no trail. Written at once: both at once, a running slide stopped.
    bar->toValue(0.8);
    EXPECT_DOUBLE_EQ(bar->img_bufbar->width(), 160);
    // Starts a slide from 160 towards 40. If setValue left it running, the trail would end at 40
    // after the 600 ms below instead of staying at 100.
    bar->toValue(0.2);
    h.advance(100);
    bar->setValue(0.5);
    EXPECT_DOUBLE_EQ(bar->img_bar->width(), 100);
    EXPECT_DOUBLE_EQ(bar->img_bufbar->width(), 100);
    h.advance(600);
    EXPECT_DOUBLE_EQ(bar->img_bufbar->width(), 100);

    bar->reset();
    EXPECT_DOUBLE_EQ(bar->value(), 1);
    EXPECT_DOUBLE_EQ(bar->img_bar->width(), 200);
    EXPECT_EQ(bar->text_info->text(), "");
}

TEST(MoBar, OnlyTheBarIsNeeded) {
    engine::headless::Harness h;
    auto plain = engine::make<MoBar>(uitest::clip("skin.test.PlainBar"));
    plain->setValue(1, 4);
    EXPECT_DOUBLE_EQ(plain->img_bar->width(), 50);
    auto none = engine::make<MoBar>(uitest::clip("skin.test.Text")); // no img_bar at all
    // With no part to draw on, these calls only have to return; the value itself is still kept and
    // reset to 1.
    none->setValue(1, 4);
    none->toValue(0.1);
    none->reset();
    EXPECT_DOUBLE_EQ(none->value(), 1);
}
