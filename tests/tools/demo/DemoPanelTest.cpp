// The toolkit's panel over the demo scene: opened from the control bar over the modal mask, its
// stepper driving the bar, its list turning pages, the tip of its shake button, the shake, the
// picture from a picture site on loopback, and closing.
#include "DemoScene.h"

#include "common/center/PopCenter.h"
#include "engine/platform/headless/Harness.h"
#include "mkit/display/NetBitImg.h"
#include "tests/mkit/display/PictureServer.h"

#include <gtest/gtest.h>

using namespace engine;
using demo::DemoScene;

TEST(DemoPanel, OpensOverTheSceneAndItsControlsWork) {
    headless::Harness h{DemoScene::kWidth, DemoScene::kHeight, 0x000000};
    pictures::Site site;
    auto scene = make<DemoScene>();
    scene->setPictureUrl(site.url("/pics/200x200.png", "demo"));
    h.stage()->addChild(scene);
    h.frames(1);

    h.clickObject("demo/controls/btn_panel");
    auto panel = scene->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(scene->openPanel(), panel); // one at a time
    auto panels = h.findAs<Sprite>("demo/panels");
    ASSERT_EQ(panels->numChildren(), 2);
    EXPECT_EQ(panels->getChildAt(0), common::PopCenter::getInstance()->mask());
    EXPECT_EQ(panel->x(), 450);
    EXPECT_EQ(panel->y(), 270);
    h.advance(350);
    EXPECT_EQ(panel->alpha(), 1);

    // The scene beneath is blocked while the panel is up.
    const bool gliding = scene->gliding();
    h.clickObject("demo/controls/btn_play");
    EXPECT_EQ(scene->gliding(), gliding);

    auto& ui = *panel->ui;
    ASSERT_TRUE(ui.bar_hp && ui.stepper_hp && ui.list_items && ui.container_pic);
    EXPECT_EQ(ui.stepper_hp->value(), 70);
    h.clickObject(ui.stepper_hp->btn_add);
    EXPECT_EQ(ui.stepper_hp->value(), 80);
    EXPECT_DOUBLE_EQ(ui.bar_hp->value(), 0.8);

    EXPECT_EQ(ui.list_items->curPage(), 1);
    h.clickObject(ui.btn_next);
    EXPECT_EQ(ui.list_items->curPage(), 2);
    h.clickObject(ui.list_items->itemArray()[1]);
    ASSERT_NE(ui.list_items->curSelectedItemData().as<std::string>(), nullptr);
    EXPECT_EQ(*ui.list_items->curSelectedItemData().as<std::string>(), "火把");

    ASSERT_TRUE(h.loop().waitUntil([&] { return ui.container_pic->img() != nullptr; }));
    auto picture = std::dynamic_pointer_cast<mkit::NetBitImg>(ui.container_pic->img());
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->loaded());
    EXPECT_LE(picture->width(), ui.container_pic->width());

    h.hoverObject(ui.btn_shake);
    auto tips = h.findAs<Sprite>("demo/tips");
    ASSERT_EQ(tips->numChildren(), 1);
    EXPECT_LT(tips->getChildAt(0)->y(), headless::Harness::centreOf(*ui.btn_shake).y);

    h.clickObject(ui.btn_shake);
    h.frames(1);
    EXPECT_NE(panel->x(), 450);
    h.frames(20);
    EXPECT_EQ(panel->x(), 450);

    h.clickObject(ui.btn_close);
    EXPECT_EQ(tips->numChildren(), 0);
    EXPECT_EQ(panels->numChildren(), 1); // the mask went at the start of the fade-out
    h.advance(350);
    EXPECT_EQ(panels->numChildren(), 0);
    h.clickObject("demo/controls/btn_play");
    EXPECT_NE(scene->gliding(), gliding);
}
