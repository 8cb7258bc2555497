// Cached offscreen images: filtered and cacheAsBitmap subtrees are drawn again only when their
// content or the fractional part of their device position changes, and show the same pixels as
// an uncached render.
#include "tests/support/PixelCheck.h"

#include "engine/display/Filters.h"
#include "engine/display/RenderCache.h"
#include "engine/display/Renderer.h"
#include "engine/display/Shape.h"
#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
// A shape that counts how often its vectors are rasterised.
class CountingShape : public Shape {
public:
    // Counts first, then lets the real shape draw, so the frames keep true pixels to compare with
    // a full redraw.
    void drawContent(cairo_t* cr) const override {
        ++draws;
        Shape::drawContent(cr);
    }
    // Mutable because drawContent is const and still has to count.
    mutable int draws = 0;
};

// A glow that counts how often it runs (copies share the counter).
class CountingGlow : public GlowFilter {
public:
    explicit CountingGlow(std::shared_ptr<int> n) : GlowFilter(0x00ff00, 1, 8, 8, 2, 2), n(n) {}
    void apply(BitmapData& image) const override {
        ++*n;
        GlowFilter::apply(image);
    }
    // Copying the whole CountingGlow keeps the counter attached. A clone that was only a
    // GlowFilter would run without being counted, and a step could pass for the wrong reason.
    std::shared_ptr<Filter> clone() const override { return std::make_shared<CountingGlow>(*this); }
    std::shared_ptr<int> n;
};

} // namespace

TEST(RenderCache, FilteredSubtreeIsReusedUntilItChanges) {
    auto stage = make<Stage>(120, 100);
    auto applies = std::make_shared<int>(0);
    auto glowing = make<Sprite>();
    glowing->setPosition(30, 30);
    auto art = make<CountingShape>();
    art->graphics().beginFill(0xff0000);
    art->graphics().drawCircle(15, 15, 15);
    glowing->addChild(art);
    glowing->setFilters({std::make_shared<CountingGlow>(applies)});
    stage->addChild(glowing);
    auto mover = make<Shape>();
    mover->graphics().beginFill(0x0000ff, 0.5);
    mover->graphics().drawRect(0, 0, 12, 12);
    stage->addChild(mover);
    stage->renderFrame();
    EXPECT_EQ(*applies, 1);
    EXPECT_EQ(art->draws, 1);

    // How often the frame after each change runs the glow and rasterises the child.
    struct Step {
        const char* what;
        std::function<void()> change;
        // Expected increases during one step, not running totals.
        int applies, draws;
    } steps[] = {
        {"another object moves over it", [&] { mover->setPosition(35, 35); }, 0, 0},
        {"and again, by a fraction", [&] { mover->setPosition(40.5, 41.25); }, 0, 0},
        {"it moves by whole pixels", [&] { glowing->setPosition(37, 28); }, 0, 0},
        {"its alpha changes", [&] { glowing->setAlpha(0.6); }, 0, 0},
        {"it moves by a fraction", [&] { glowing->setX(37.5); }, 1, 1},
        {"a sibling of its child is added",
         [&] {
             // The subtree's content changes, so the glow has to run over it again, but the circle
             // itself is unchanged and must not be rasterised a second time: one apply, no draw.
             auto dot = make<Shape>();
             dot->graphics().beginFill(0xffffff);
             dot->graphics().drawRect(28, 0, 4, 4);
             glowing->addChild(dot);
         },
         1, 0},
        {"its child's drawing changes", [&] { art->graphics().drawRect(0, 0, 5, 5); }, 1, 1},
        {"its filters are set again",
         [&] { glowing->setFilters({std::make_shared<CountingGlow>(applies)}); }, 1, 0},
    };
    // The steps run in order on one stage and build on each other: after the move to x 37.5 the
    // sprite stays at that fraction for the steps that follow.
    for (auto& s : steps) {
        // Taken afresh for each step, so anything the full redraw at the end of the previous step
        // added is not charged to this one.
        int applies0 = *applies, draws0 = art->draws;
        s.change();
        stage->renderFrame();
        EXPECT_EQ(*applies - applies0, s.applies) << s.what;
        EXPECT_EQ(art->draws - draws0, s.draws) << s.what;
        // The counts alone would also pass if a stale image were shown, so the frame must match a
        // full redraw as well.
        EXPECT_EQ(testpx::differenceFromFullRedraw(*stage), "") << s.what;
    }
    stage->removeChild(glowing);
    EXPECT_EQ(glowing->renderCache(), nullptr) << "an object off the stage keeps no images";
}

TEST(RenderCache, CacheAsBitmapKeepsThePixelsAndDropsItsImageWhenTurnedOff) {
    auto stage = make<Stage>(80, 80);
    auto panel = make<Sprite>();
    panel->setRotation(20);
    // The x of 20.25 gives the panel a fractional position, which the cached image has to
    // reproduce.
    panel->setPosition(20.25, 10);
    auto a = make<CountingShape>();
    a->graphics().lineStyle(2, 0xffffff);
    a->graphics().drawRoundRect(0, 0, 30, 20, 6);
    auto b = make<CountingShape>();
    b->graphics().beginFill(0x00ffff);
    b->graphics().drawEllipse(10, 10, 20, 14);
    panel->addChild(a);
    panel->addChild(b);
    stage->addChild(panel);
    stage->renderFrame();
    // A copy, because the next renderFrame draws into the back buffer again.
    auto plain = stage->backBuffer()->clone();

    panel->setCacheAsBitmap(true);
    stage->renderFrame();
    // The cached image is composited by whole pixels: the very same pixels as without it.
    EXPECT_EQ(testpx::firstDifference(*stage->backBuffer(), *plain), "");
    ASSERT_NE(panel->renderCache(), nullptr);
    EXPECT_NE(panel->renderCache()->group.pixels, nullptr);
    // Read after the first cached frame, so only draws caused by the moves below are counted.
    int drawsA = a->draws, drawsB = b->draws;
    for (int i = 1; i <= 3; ++i) {
        // y goes to 14, 18 and 22 while x stays at 20.25. The fractional part never changes, so
        // the images already made can be used again.
        panel->setY(10 + 4 * i);
        stage->renderFrame();
    }
    EXPECT_EQ(a->draws, drawsA);
    EXPECT_EQ(b->draws, drawsB);
    EXPECT_EQ(testpx::differenceFromFullRedraw(*stage), "");
    // Read again because the full redraw just above may have rasterised the shapes.
    drawsA = a->draws;
    b->setVisible(false);
    stage->renderFrame();
    EXPECT_EQ(a->draws, drawsA) << "the unchanged child is composited from its own image";
    EXPECT_EQ(testpx::differenceFromFullRedraw(*stage), "");

    panel->setCacheAsBitmap(false);
    stage->renderFrame();
    // The cache object itself remains while the panel is on the stage; only its group image is
    // given up.
    EXPECT_EQ(panel->renderCache()->group.pixels, nullptr);
    EXPECT_EQ(testpx::differenceFromFullRedraw(*stage), "");
}
