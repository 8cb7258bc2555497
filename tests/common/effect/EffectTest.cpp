/*
 * Runs display effects on a small box in a headless stage and checks what each frame shows and
 * when the completion callback comes. Effects are started on the box, then the harness moves
 * frames or milliseconds, and the shared counter tells how many effects have reported their end.
 * Single effects come first, then the mix and link that combine them. The frame and stage drivers
 * are singletons, so the fixture resets them around each test.
 */
#include "common/effect/LinkEffect.h"
#include "common/effect/MixEffect.h"
#include "common/effect/effects/AlphaEffect.h"
#include "common/effect/effects/FallEffect.h"
#include "common/effect/effects/FlashEffect.h"
#include "common/effect/effects/SaturationEffect.h"
#include "common/effect/effects/ShakeEffect.h"
#include "engine/display/Sprite.h"
#include "engine/platform/headless/Harness.h"
#include "mkit/driver/EnterFrameDriver.h"
#include "mkit/driver/StageDriver.h"
#include "mkit/utils/Filter.h"

#include <gtest/gtest.h>

using namespace common;

namespace {

struct Effects : ::testing::Test {
    engine::headless::Harness h{400, 300};
    std::shared_ptr<engine::Sprite> box = engine::make<engine::Sprite>();
    int done = 0;
    BaseEffect::Complete count = [this] { ++done; };

    // Old drivers are dropped before startup, so that the stage driver is bound to this test's
    // stage.
    Effects() {
        reset();
        mkit::StageDriver::startup(h.stage());
        box->graphics().beginFill(0x336699);
        box->graphics().drawRect(0, 0, 20, 20);
        h.stage()->addChild(box);
    }
    // This body runs before the members are destroyed, so the drivers go while the harness and its
    // stage still exist.
    ~Effects() override { reset(); }
    // The two drivers have different types; the casts to their common base let one loop handle
    // both, and a null instance is skipped.
    static void reset() {
        for (auto* s : {static_cast<mkit::Singleton*>(
                            mkit::Singleton::getInstance<mkit::EnterFrameDriver>().get()),
                        static_cast<mkit::Singleton*>(
                            mkit::Singleton::getInstance<mkit::StageDriver>().get())})
            if (s)
                s->destory();
    }
};

} // namespace

TEST_F(Effects, ShakeOffsetsShrinkFrameByFrameAndTheTargetEndsWhereItStarted) {
    // An offset is the distance times the damping once per frame, cut to a whole number, with the
    // sign turning each time. For 10 and 0.8 that is 8, then 6.4 shown as -6, then 5.12 shown as
    // 5. The uncut value is carried on, and the shake runs out when it falls below 1.
    struct Case {
        double xd, yd, damping;
        std::vector<double> offsets; // x offset shown on each frame, the last one is 0
    } cases[] = {
        {10, 0, 0.8, {8, -6, 5, -4, 3, -2, 2, -1, 1, -1, 0}},
        {20, 0, 0.9, {18, -16, 14, -13, 11, -10, 9,  -8, 7,  -6, 6,  -5, 5,  -4, 4,
                      -3, 3,   -3, 2,   -2, 2,   -1, 1,  -1, 1,  -1, 1,  -1, 0}},
    };
    for (auto& c : cases) {
        done = 0;
        box->setPosition(100, 50);
        std::make_shared<ShakeEffect>(c.xd, c.yd, c.damping)->startEffect(box, count);
        EXPECT_EQ(box->x(), 100); // nothing within the start
        for (double off : c.offsets) {
            h.frames(1);
            EXPECT_EQ(box->x(), 100 + off);
            EXPECT_EQ(box->y(), 50);
        }
        EXPECT_EQ(done, 0);
        h.frames(1); // the frame after the first zero offset
        EXPECT_EQ(done, 1) << c.xd;
        EXPECT_EQ(box->x(), 100);
        h.frames(3);
        EXPECT_EQ(box->x(), 100);
    }
    // Offsets are undone relative to other moves; stopping puts the target back at once.
    auto shake = std::make_shared<ShakeEffect>(0, 10);
    box->setPosition(0, 0);
    shake->startEffect(box, count);
    h.frames(2);
    box->setX(30);
    // The second frame of a distance of 10 shows -6, as in the first case above.
    EXPECT_EQ(box->y(), -6);
    shake->stopEffect();
    EXPECT_FALSE(shake->effecting());
    // Stopping takes back the shake's own offset and not the whole position, so the x set
    // meanwhile stays at 30.
    EXPECT_EQ(box->x(), 30);
    EXPECT_EQ(box->y(), 0);
    h.frames(20);
    EXPECT_EQ(box->y(), 0);
    EXPECT_EQ(done, 1); // the last case's; the stopped shake calls nothing
}

TEST_F(Effects, AMixEndsOnceAfterItsSlowestEffectAndALinkRunsOneAfterAnother) {
    auto shake = std::make_shared<ShakeEffect>();
    auto flash = std::make_shared<FlashEffect>(400, 0xff0000);
    auto mix = std::make_shared<MixEffect>(shake, flash);
    box->setX(100);
    mix->startEffect(box, count);
    // The flash shows within the start: a multiplier of 0 and an offset of 255 make the red
    // channel full whatever the box's colour.
    EXPECT_EQ(box->colorTransform().redOffset, 255);
    EXPECT_EQ(box->colorTransform().redMultiplier, 0);
    h.advanceUntil([&] { return done == 1; }, 1000);
    EXPECT_FALSE(shake->effecting());
    EXPECT_FALSE(flash->effecting());
    EXPECT_TRUE(box->colorTransform().isIdentity());
    // A second completion, one per inner effect, would show up in this extra second.
    h.advance(1000);
    EXPECT_EQ(done, 1);

    done = 0;
    auto fade = std::make_shared<AlphaEffect>();
    auto link = std::make_shared<LinkEffect>(std::make_shared<ShakeEffect>(), fade);
    link->startEffect(box, count);
    // The shake's offset reaches zero on frame 11 and its end comes a frame later, so the fade
    // must not have begun yet.
    h.frames(11);
    EXPECT_EQ(box->alpha(), 1); // still shaking
    EXPECT_FALSE(fade->effecting());
    h.frames(2);
    EXPECT_TRUE(fade->effecting());
    EXPECT_DOUBLE_EQ(fade->time, 0.9);
    // The fade lasts 0.9 s: 850 ms leave it unfinished and 100 more carry it past the end.
    h.advance(850);
    EXPECT_EQ(done, 0);
    h.advance(100);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(box->alpha(), 0);

    // Nothing to wait for: empty combinators end within their start.
    done = 0;
    std::make_shared<LinkEffect>()->startEffect(box, count);
    std::make_shared<MixEffect>()->startEffect(box, count);
    EXPECT_EQ(done, 2);
}

TEST_F(Effects, AFallRisesThenFallsForItsTimeAndBouncesOffTheStageWithBorder) {
    box->setPosition(100, 200);
    // The speed is applied first and then grows by 0.5: 200 - 6 = 194, then 194 - 5.5 = 188.5.
    // After 30 frames the sum is -180 + 217.5, so y is 237.5, below the start.
    std::make_shared<FallEffect>(3000, 0, -6, 0.5)->startEffect(box, count);
    h.frames(1);
    EXPECT_EQ(box->y(), 194);
    h.frames(1);
    EXPECT_EQ(box->y(), 188.5);
    h.frames(28); // 30 frames: back below the start
    EXPECT_GT(box->y(), 200);
    // The 30 frames took about a second, so 1900 ms more stay short of 3000 and the next 150 pass
    // it.
    h.advance(1900);
    EXPECT_EQ(done, 0);
    h.advance(150);
    EXPECT_EQ(done, 1);
    double rest = box->y();
    h.frames(3);
    EXPECT_EQ(box->y(), rest);

    // 400 x 300 stage, 20 x 20 box: it hits the right wall, then the floor.
    box->setPosition(370, 280);
    auto fall = std::make_shared<FallEffect>(5000, 20, 5, 0, true);
    fall->startEffect(box, count);
    // x would be 390, but the box is 20 wide, so it is held at 400 - 20 = 380 and its speed turns.
    // y would be 285 and is held at 280, with the speed going from 5 to -4.
    h.frames(1);
    EXPECT_EQ(box->x(), 380);
    EXPECT_EQ(fall->xspd, -20);
    EXPECT_EQ(box->y(), 280);
    EXPECT_EQ(fall->yspd, -4); // a fifth lost on the floor
    h.frames(1);
    EXPECT_EQ(box->x(), 360);
    EXPECT_EQ(box->y(), 276);
    // Placed so that one step crosses both edges: 5 - 20 and 3 - 4 are negative and are held at 0.
    // Neither bounce loses speed here, unlike the one on the floor.
    box->setPosition(5, 3);
    h.frames(1); // left wall and ceiling
    EXPECT_EQ(box->x(), 0);
    EXPECT_EQ(fall->xspd, 20);
    EXPECT_EQ(box->y(), 0);
    EXPECT_EQ(fall->yspd, 4);
}

TEST_F(Effects, SaturationEndsGreyAndStaysThenColorrationTakesOnlyTheGreyAway) {
    // A glow is put on first to show that the effect adds its filter behind existing ones and
    // leaves them in place.
    mkit::Filter::lightBorder(*box, 0xffff00);
    std::make_shared<SaturationEffect>(300)->startEffect(box, count);
    ASSERT_EQ(box->filters().size(), 2u);
    h.advance(150);
    auto* mid = dynamic_cast<engine::ColorMatrixFilter*>(box->filters()[1].get());
    ASSERT_NE(mid, nullptr);
    // The first entry moves from 1, full colour, to the grey weight 0.3086, so halfway it lies
    // between them.
    EXPECT_GT(mid->matrix[0], 0.3086);
    EXPECT_LT(mid->matrix[0], 1);
    h.advance(200);
    EXPECT_EQ(done, 1);
    ASSERT_EQ(box->filters().size(), 2u);
    // The filter is looked up again, as the one seen halfway need not be the object now in the
    // list.
    auto* grey = dynamic_cast<engine::ColorMatrixFilter*>(box->filters()[1].get());
    ASSERT_NE(grey, nullptr);
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(grey->matrix[i], engine::ColorMatrixFilter::greyscale()[i], 1e-12) << i;
    mkit::Filter::colorration(*box);
    ASSERT_EQ(box->filters().size(), 1u);
    EXPECT_NE(dynamic_cast<engine::GlowFilter*>(box->filters()[0].get()), nullptr);
}
