// The demo scene driven through the harness: hover, drag, the control bar and the glider.
#include "DemoScene.h"

#include "engine/display/BitmapData.h"
#include "engine/platform/headless/Harness.h"

#include <gtest/gtest.h>

using namespace engine;
using demo::DemoScene;

namespace {

struct DemoFixture : ::testing::Test {
    headless::Harness h{DemoScene::kWidth, DemoScene::kHeight, 0x000000};
    std::shared_ptr<DemoScene> scene = make<DemoScene>();
    void SetUp() override {
        h.stage()->addChild(scene);
        h.frames(1);
    }
};

} // namespace

TEST_F(DemoFixture, TheHoveredPortraitIsHighlightedAndADraggedOneFollowsThePointer) {
    auto p5 = h.findAs<Sprite>("demo/portraits/portrait_5");
    auto p6 = h.findAs<Sprite>("demo/portraits/portrait_6");
    // Just outside the portrait's left edge: the glow shows there, and goes with the pointer.
    const int gx = int(p5->x()) - 3, gy = int(p5->y() + DemoScene::kPortraitH / 2.0);
    const std::uint32_t plain = h.pixel(gx, gy);
    h.hoverObject(p5);
    EXPECT_TRUE(scene->highlighted(*p5));
    const std::uint32_t lit = h.pixel(gx, gy);
    EXPECT_NE(lit, plain);
    EXPECT_GT((lit >> 16) & 0xff, (plain >> 16) & 0xff); // warmer: yellow over the sky
    h.hoverObject(p6);
    EXPECT_FALSE(scene->highlighted(*p5));
    EXPECT_TRUE(scene->highlighted(*p6));
    EXPECT_EQ(h.pixel(gx, gy), plain);

    const Point start{p5->x(), p5->y()};
    const Point grab = headless::Harness::centreOf(*p5);
    h.drag(grab, {grab.x + 100, grab.y + 50});
    EXPECT_DOUBLE_EQ(p5->x(), start.x + 100);
    EXPECT_DOUBLE_EQ(p5->y(), start.y + 50);
    EXPECT_EQ(p5->parent()->getChildIndex(p5), p5->parent()->numChildren() - 1);
    EXPECT_EQ(scene->dragged(), nullptr);
    // Released: moving on does not carry it along.
    h.mouseMove(10, 10);
    EXPECT_DOUBLE_EQ(p5->x(), start.x + 100);
}

TEST_F(DemoFixture, TheControlBarPausesTheGliderScattersAndArranges) {
    auto glider = scene->glider();
    const double x0 = glider->x();
    h.frames(10);
    EXPECT_NE(glider->x(), x0);

    h.clickObject("demo/controls/btn_play");
    EXPECT_FALSE(scene->gliding());
    const double paused = glider->x();
    h.frames(10);
    EXPECT_DOUBLE_EQ(glider->x(), paused);
    h.clickObject("demo/controls/btn_play");
    EXPECT_TRUE(scene->gliding());
    h.frames(10);
    EXPECT_NE(glider->x(), paused);

    auto p7 = h.findAs<Sprite>("demo/portraits/portrait_7");
    const Point home{p7->x(), p7->y()};
    h.clickObject("demo/controls/btn_scatter");
    EXPECT_NE((Point{p7->x(), p7->y()}), home);
    h.clickObject("demo/controls/btn_arrange");
    EXPECT_EQ((Point{p7->x(), p7->y()}), home);
}

TEST_F(DemoFixture, TheLandscapeFillsTheStageBehindThePortraits) {
    // Sky at the top, hills at the bottom, nothing of the black stage showing.
    const std::uint32_t sky = h.pixel(450, 2), hill = h.pixel(5, 590);
    EXPECT_GT(sky & 0xff, (sky >> 16) & 0xff);          // blue above
    EXPECT_GT((hill >> 8) & 0xff, (hill >> 16) & 0xff); // green below
    EXPECT_NE(h.pixel(890, 300) & 0xffffff, 0u);
}
