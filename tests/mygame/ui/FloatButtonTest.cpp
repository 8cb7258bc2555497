/*
 * Drives a skinned button with simulated mouse input, checking that the sound and the one-pixel
 * caption shift belong to the press, while the click callback needs the release on the button as
 * well.
 */
#include "mygame/ui/FloatButton.h"
#include "tests/support/TraceCapture.h"

#include "engine/core/Log.h"
#include "engine/skin/SkinLibrary.h"
#include "tests/mygame/PanelSkin.h"

#include <gtest/gtest.h>

using namespace mygame;

TEST(FloatButton, EveryPressPlaysTheButtonSoundAndFloatsTheCaptionOnePixel) {
    paneltest::Services s;
    auto btn = engine::make<FloatButton>(
        engine::skin::ClassSpace::application().createClip("skin.test.FloatButton"));
    // With its corner at 100,100 the button is hit at 120,110, while 400,400 further down is well
    // outside it.
    btn->setPosition(100, 100);
    s.h.stage()->addChild(btn);
    btn->setText("确定");
    ASSERT_NE(btn->text_text, nullptr);
    int clicks = 0;
    btn->onClick([&](engine::Event&) { ++clicks; });
    EXPECT_EQ(btn->text_text->x(), 4);

    s.h.mouseMove(120, 110);
    s.h.mouseDown(120, 110);
    EXPECT_EQ(s.played["sound_button1"], 1);
    EXPECT_EQ(btn->status(), mkit::MoButton::DOWN);
    EXPECT_EQ(btn->text_text->x(), 5);
    EXPECT_EQ(btn->text_text->y(), 5);
    s.h.mouseUp(120, 110);
    EXPECT_EQ(btn->text_text->x(), 4);
    EXPECT_EQ(clicks, 1);

    // A press that does not end in a click still sounds.
    s.h.mouseDown(120, 110);
    s.h.mouseMove(400, 400);
    s.h.mouseUp(400, 400);
    EXPECT_EQ(s.played["sound_button1"], 2);
    EXPECT_EQ(clicks, 1);

    // Without the sound the press still works, with a trace.
    common::SoundCenter::setSoundSource(
        [](const std::string& id) -> std::shared_ptr<engine::Sound> {
            // The failure reaches the button as an exception from inside the press; its message
            // ends up in the trace behind the [FloatButton] mark, and the click count still goes
            // from 1 to 2.
            throw std::runtime_error("没有id为" + id + "的资源");
        });
    fixtures::TraceCapture log;
    s.h.click(120, 110);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(log.contains("[FloatButton]没有id为sound_button1的资源")) << log.text();
}
