/*
 * Drives a MoButton with simulated mouse input on a headless stage and checks background frame,
 * status and caption after each step. The tests compare frame numbers: 1 is normal, 2 over, 3
 * pressed, 4 selected and 5 disabled. A small fixture puts a skinned button on the stage; the
 * tests then act through its setters or the mouse and read back the result.
 */
#include "mkit/ui/controls/MoButton.h"
#include "UiFixtures.h"
#include "engine/core/Log.h"
#include "engine/platform/headless/Harness.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

using mkit::MoButton;

namespace {

// Puts one button at 50, 50 on a 300 x 200 stage, so over() at 60, 60 falls 10 inside it and
// away() at 250, 180 lies clear of it.
struct Button {
    engine::headless::Harness h{300, 200};
    std::shared_ptr<MoButton> b;
    explicit Button(const char* symbol = "skin.test.Button") {
        b = engine::make<MoButton>(uitest::clip(symbol));
        b->setPosition(50, 50);
        h.stage()->addChild(b);
        h.frames(1);
    }
    // Needs a skin with mc_bg, so the test without a background must not call this.
    int frame() const { return b->mc_bg->currentFrame(); }
    void over() { h.mouseMove(60, 60); }
    void away() { h.mouseMove(250, 180); }
};

} // namespace

TEST(MoButton, MouseStatesAndTheCaptionFloat) {
    Button t;
    t.b->textFloat = 1;
    int clicks = 0;
    t.b->onClick([&](engine::Event&) { ++clicks; });
    EXPECT_EQ(t.b->status(), MoButton::NORMAL);
    EXPECT_EQ(t.frame(), 1);
    EXPECT_EQ(t.b->originTextX, 10);
    EXPECT_EQ(t.b->originTextY, 4);

    // The rows run in order on one button, each starting from the state the last one left. Only
    // the press moves the caption: with textFloat 1 it goes from 10, 4 to 11, 5, which is why y is
    // checked as captionX - 6.
    struct Step {
        const char* action;
        int frame;
        double captionX;
    } steps[] = {{"over", 2, 10}, {"down", 3, 11}, {"up", 2, 10}, {"out", 1, 10}};
    for (auto& s : steps) {
        std::string a = s.action;
        if (a == "over")
            t.over();
        else if (a == "down")
            t.h.mouseDown(60, 60);
        else if (a == "up")
            t.h.mouseUp(60, 60);
        else
            t.away();
        EXPECT_EQ(t.frame(), s.frame) << a;
        EXPECT_DOUBLE_EQ(t.b->text_text->x(), s.captionX) << a;
        EXPECT_DOUBLE_EQ(t.b->text_text->y(), s.captionX - 6) << a;
    }
    EXPECT_EQ(clicks, 1);

    // Pressed, dragged off and released elsewhere: normal, and no click.
    t.over();
    t.h.mouseDown(60, 60);
    t.h.mouseMove(250, 180);
    t.h.mouseUp(250, 180);
    EXPECT_EQ(t.b->status(), MoButton::NORMAL);
    EXPECT_EQ(clicks, 1);
}

TEST(MoButton, DisabledAndEnabledAgain) {
    Button t;
    t.over();
    EXPECT_EQ(t.frame(), 2);
    t.b->setEnabled(true); // its current value: not even a status reset
    EXPECT_EQ(t.frame(), 2);
    t.b->setEnabled(false);
    EXPECT_EQ(t.frame(), 5);
    EXPECT_FALSE(t.b->mouseEnabled());
    t.h.mouseDown(60, 60);
    t.h.mouseUp(60, 60);
    EXPECT_EQ(t.frame(), 5); // no mouse events reach it
    t.b->setEnabled(true);
    EXPECT_EQ(t.frame(), 1); // until the next mouse event reaches it
    t.h.mouseMove(61, 61);
    EXPECT_EQ(t.frame(), 2);
}

// Without a mark, selection takes over the background: frame 4 holds even under the mouse. With
// img_selected, the mark shows the selection and the background goes on following the mouse, 1
// then 2.
TEST(MoButton, SelectedWithAndWithoutAMark) {
    Button plain;
    plain.b->setSelected(true);
    EXPECT_EQ(plain.frame(), 4);
    plain.over();
    EXPECT_EQ(plain.frame(), 4);
    plain.b->setSelected(false);
    EXPECT_EQ(plain.frame(), 1);

    Button marked("skin.test.MarkButton");
    ASSERT_TRUE(marked.b->img_selected);
    EXPECT_FALSE(marked.b->img_selected->visible());
    marked.b->setSelected(true);
    EXPECT_TRUE(marked.b->img_selected->visible());
    EXPECT_EQ(marked.frame(), 1);
    marked.over();
    EXPECT_EQ(marked.frame(), 2);
    EXPECT_TRUE(marked.b->img_selected->visible());
}

TEST(MoButton, ResetAndCaption) {
    Button t;
    t.b->setText("确定");
    EXPECT_EQ(t.b->text_text->text(), "确定");
    t.b->setSelected(true);
    t.b->setEnabled(false);
    t.b->setVisible(false);
    t.b->reset();
    EXPECT_EQ(t.b->text_text->text(), "");
    EXPECT_TRUE(t.b->visible());
    EXPECT_TRUE(t.b->enabled());
    EXPECT_FALSE(t.b->selected());
    EXPECT_EQ(t.frame(), 1);
}

TEST(MoButton, ASkinWithoutBackgroundIsTracedAndStaysSafe) {
    // The capture has to be in place before the button is made, because the missing part is
    // expected in the trace by the end of construction.
    fixtures::TraceCapture log;
    Button t("skin.test.NoBgButton");
    EXPECT_FALSE(t.b->mc_bg);
    EXPECT_EQ(uitest::count(log.text(), "皮肤缺少部件 skin.test.NoBgButton mc_bg"), 1);
    int clicks = 0;
    t.b->onClick([&](engine::Event&) { ++clicks; });
    t.h.click(60, 60);
    t.b->setSelected(true);
    t.b->setEnabled(false);
    t.b->setEnabled(true);
    t.b->reset();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(t.b->status(), MoButton::NORMAL);

    auto bare = engine::make<MoButton>(); // no skin at all
    // No checks follow these calls; the test passes if they return without throwing or crashing.
    bare->setText("x");
    bare->setSelected(true);
    bare->updateView();
    bare->reset();
}
