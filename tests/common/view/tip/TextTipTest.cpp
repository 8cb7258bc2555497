/*
 * Takes the pooled TextTip through one hover: it is registered for an object, shown to its left,
 * measured, and hidden again when the pointer leaves. The skin and the interface scale must be set
 * before the pool builds the tip, and both drivers must be started before the object is
 * registered. Scale, drivers and pool are process-wide, so the test puts them back.
 */
#include "common/view/tip/TextTip.h"
#include "common/view/tip/TipDriver.h"

#include "engine/display/Sprite.h"
#include "engine/platform/headless/Harness.h"
#include "mkit/MkitSetting.h"
#include "mkit/driver/StageDriver.h"
#include "mkit/utils/core/SingletonPool.h"
#include "tests/common/view/tip/TipSkin.h"

#include <gtest/gtest.h>

using namespace common;

namespace {
// Puts the process-wide scale back to 1 when the scope ends, also when a failed ASSERT returns
// early.
struct Scale {
    explicit Scale(double s) { mkit::MkitSetting::UIScale = s; }
    ~Scale() { mkit::MkitSetting::UIScale = 1; }
};
// Clears the tip driver first, then the pool that holds the shared tip, then the stage driver. An
// instance not created yet gives a null pointer and is skipped.
void reset() {
    for (auto* s :
         {static_cast<mkit::Singleton*>(mkit::Singleton::getInstance<TipDriver>().get()),
          static_cast<mkit::Singleton*>(mkit::Singleton::getInstance<mkit::SingletonPool>().get()),
          static_cast<mkit::Singleton*>(mkit::Singleton::getInstance<mkit::StageDriver>().get())})
        if (s)
            s->destory();
}
} // namespace

TEST(TextTip, TheSharedTextTipShowsItsTextOnABackgroundOfItsSizeAndIsPlacedByItsSize) {
    engine::headless::Harness h{900, 600};
    reset();
    tiptest::loadSkin();
    Scale scale(1.1); // as the game sets it
    mkit::StageDriver::startup(h.stage());
    auto layer = engine::make<engine::Sprite>();
    h.stage()->addChild(layer);
    TipDriver::getInstance()->startup(layer);

    auto tip = mkit::SPP::get<TextTip>();
    ASSERT_EQ(mkit::SPP::get<TextTip>(), tip);
    ASSERT_NE(tip->bg(), nullptr);
    EXPECT_EQ(tip->getChildIndex(tip->bg()), 0); // the background under the content
    EXPECT_EQ(tip->bg()->x(), -10.5);
    EXPECT_EQ(tip->bg()->y(), -10.5);

    auto obj = engine::make<engine::Sprite>();
    obj->graphics().beginFill(0x00aa00);
    obj->graphics().drawRect(0, 0, 100, 40);
    obj->setPosition(300, 200);
    h.stage()->addChildAt(obj, 0);
    TipDriver::getInstance()->regist(obj, tip, std::string("攻击力 <b>+12</b>"),
                                     TipDirectionType::LEFT, true);
    h.mouseMove(350, 220);
    ASSERT_EQ(tip->parent(), layer.get());
    // The markup was read as HTML, so the plain text has no tags.
    EXPECT_EQ(tip->textField()->text(), "攻击力 +12");
    const double w = tip->tipWidth(), ht = tip->tipHeight();
    EXPECT_GT(w, 20);
    // 220 is the field width in the skin, so at scale 1.1 an unshrunk field would be 242 wide.
    // Staying below that shows the width follows the short text.
    EXPECT_LT(w, 220 * 1.1);
    EXPECT_EQ(w, tip->content()->width());
    // The frame's inner area, drawn at the interface scale, is the content's size.
    EXPECT_NEAR(tip->bg()->width() * tip->bg()->scaleX(), w, 1e-6);
    EXPECT_NEAR(tip->bg()->height() * tip->bg()->scaleY(), ht, 1e-6);
    // On the left the tip ends 10 pixels before the object, at x 290, and its middle is level with
    // the object's. The width depends on the text, so the places are computed from the measured
    // size.
    EXPECT_NEAR(tip->x(), 300 - w - 10, 1e-9);
    EXPECT_NEAR(tip->y(), 200 + (40 - ht) / 2, 1e-9);
    EXPECT_TRUE(TipDriver::getInstance()->isOnTip(obj.get()));

    h.mouseMove(10, 500);
    EXPECT_EQ(tip->parent(), nullptr);
    // Hiding also empties the tip's data, so the shared tip does not carry this text on.
    EXPECT_EQ(tip->data().toText(), "{}");
    EXPECT_FALSE(TipDriver::getInstance()->isOnTip(obj.get()));
    reset();
}
