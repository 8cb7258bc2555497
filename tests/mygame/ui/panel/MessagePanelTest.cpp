/*
 * Message panels are popped on a stage without a screen, pressed at their buttons' real positions
 * and followed until they leave. A panel goes through the pop-up centre, fades in, and on a press
 * begins to fade out before its callback runs, so a callback may pop the next panel. The centre's
 * list drops a panel when the fade-out starts, while the display tree holds it until the fade
 * ends, which is why the tests check the two at different times.
 */
#include "mygame/ui/panel/YesNoView.h"
#include "mygame/ui/panel/YesView.h"

#include "tests/mygame/PanelSkin.h"

#include <gtest/gtest.h>

using namespace mygame;

namespace {

struct Panels : ::testing::Test, paneltest::Services {
    using Services::h;
    // Pops a panel and lets its fade-in end.
    template <class P> std::shared_ptr<P> shown(std::shared_ptr<P> p) {
        // The 350 milliseconds outlast the fade, so the panel is at rest when it is returned.
        common::PopCenter::POP(p);
        h.advance(350);
        return p;
    }
    // The stage centre of a button.
    static engine::Point at(const std::shared_ptr<FloatButton>& b) {
        return engine::headless::Harness::centreOf(*b);
    }
    void press(const std::shared_ptr<FloatButton>& b) { h.clickObject(b); }
};

} // namespace

TEST_F(Panels, AYesViewStandsThirtyPixelsAboveTheMiddleOnEveryResizeUntilItLeaves) {
    auto view = shown(engine::make<YesView>("提示", "数据读取中..."));
    // The stage's middle is 450,300, less thirty in height. After the resize to 1000 by 700 it is
    // 500 and 350 - 30 = 320.
    EXPECT_EQ(view->x(), 450);
    EXPECT_EQ(view->y(), 270);
    // The panel's origin is the centre of its UI.
    auto b = view->ui->getBounds(view.get());
    EXPECT_NEAR(b.x + b.width / 2, 0, 1);
    EXPECT_NEAR(b.y + b.height / 2, 0, 1);
    h.stage()->resize(1000, 700);
    EXPECT_EQ(view->x(), 500);
    EXPECT_EQ(view->y(), 320);
    EXPECT_EQ(view->ui->text_title->text(), "提示");
    EXPECT_EQ(view->ui->text_content->text(), "数据读取中...");
    EXPECT_EQ(view->ui->btn_yes->text_text->text(), "确定");

    view->showOut(); // an owner's direct show-out unregisters the placement as well
    h.stage()->resize(800, 600);
    // A panel still registered would have moved to 400, the middle of the new width.
    EXPECT_EQ(view->x(), 500);
    h.advance(350);
    EXPECT_EQ(view->parent(), nullptr);
}

TEST_F(Panels, OkClosesThenCallsTheCurrentOnYesAndAPanelItPopsStandsAboveTheLeavingOne) {
    auto plain = shown(engine::make<YesView>("提示", "只关闭"));
    press(plain->ui->btn_yes); // no onYes: only closes
    EXPECT_TRUE(common::PopCenter::getInstance()->panels().empty());
    h.advance(350);
    EXPECT_EQ(plain->parent(), nullptr);

    int first = 0;
    std::shared_ptr<YesView> next;
    auto view = shown(engine::make<YesView>("提示", "内容", true, [&] { ++first; }));
    // The callback is looked up at the press, so this assignment replaces the one given at
    // construction and the first counter stays 0.
    view->onYes = [&] {
        // The fade-out has begun: the list no longer holds the panel.
        EXPECT_TRUE(common::PopCenter::getInstance()->panels().empty());
        next = engine::make<YesView>("提示", "下一个");
        common::PopCenter::POP(next);
    };
    press(view->ui->btn_yes);
    EXPECT_EQ(first, 0);
    ASSERT_NE(next, nullptr);
    auto mask = common::PopCenter::getInstance()->mask();
    ASSERT_EQ(layer->numChildren(), 3);
    // The mask moves up to lie between the two panels: it covers the leaving one and stays below
    // the new one.
    EXPECT_EQ(layer->getChildAt(0), view);
    EXPECT_EQ(layer->getChildAt(1), mask);
    EXPECT_EQ(layer->getChildAt(2), next);
    press(view->ui->btn_yes); // leaving: takes no clicks
    EXPECT_EQ(layer->numChildren(), 3);
}

TEST_F(Panels, TheWaitingPanelHasNoButtonUntilItBecomesTheResult) {
    bool screenClosed = false;
    // The third argument makes the panel one that the user cannot close, which suits a wait for
    // the server.
    auto waiting = engine::make<YesView>("提示", "登录中...", false);
    common::PopCenter::POP(waiting);
    h.advance(350);
    EXPECT_FALSE(waiting->closeble());
    EXPECT_FALSE(waiting->ui->btn_yes->visible());
    h.click(450, 270 + 50); // where the button would be
    EXPECT_EQ(waiting->parent(), layer.get());

    waiting->setContent("用户名或密码错误");
    // The same panel then turns into the result, so its owner can set the text and the callback on
    // an object already on show.
    waiting->setCloseble(true);
    EXPECT_TRUE(waiting->ui->btn_yes->visible());
    waiting->onYes = [&] { screenClosed = true; };
    press(waiting->ui->btn_yes);
    EXPECT_TRUE(screenClosed);
    EXPECT_EQ(waiting->ui->text_content->text(), "用户名或密码错误");

    // Markup: rendered by setHtmlContent, shown literally by setContent.
    auto view = shown(engine::make<YesView>("提示", ""));
    view->setHtmlContent("<b>粗</b>体");
    EXPECT_EQ(view->ui->text_content->text(), "粗体");
    view->setContent("<b>粗</b>体");
    EXPECT_EQ(view->ui->text_content->text(), "<b>粗</b>体");
}

TEST_F(Panels, YesNoViewCallsOnYesOrOnNoAfterClosing) {
    struct Case {
        bool yes;
        int wantYes, wantNo;
    } cases[] = {{true, 1, 0}, {false, 0, 1}};
    for (auto& c : cases) {
        int yes = 0, no = 0;
        // The callbacks refer to this round's counters, and the panel is closed and faded out
        // before the round ends.
        auto view = shown(engine::make<YesNoView>(
            "挑战", "确定要挑战吗?", [&] { ++yes; }, [&] { ++no; }));
        EXPECT_EQ(view->ui->btn_yes->text_text->text(), "确定");
        EXPECT_EQ(view->ui->btn_no->text_text->text(), "取消");
        EXPECT_TRUE(view->ui->btn_no->visible());
        EXPECT_EQ(view->x(), 450);
        press(c.yes ? view->ui->btn_yes : view->ui->btn_no);
        EXPECT_EQ(yes, c.wantYes);
        EXPECT_EQ(no, c.wantNo);
        EXPECT_TRUE(common::PopCenter::getInstance()->panels().empty());
        h.advance(350);
        EXPECT_EQ(view->parent(), nullptr);
    }
}

TEST_F(Panels, AUiWhoseSkinLacksPartsIsSafeToUse) {
    auto ui = engine::make<YesUI>(
        engine::skin::ClassSpace::application().createClip("skin.test.PanelWithoutButton"));
    EXPECT_NE(ui->text_title, nullptr);
    // A part that the skin lacks leaves a null pointer and does not stop construction, so users of
    // these fields have to check them. The same holds with no skin at all, as the bare one shows.
    EXPECT_EQ(ui->text_content, nullptr);
    EXPECT_EQ(ui->btn_yes, nullptr);
    auto bare = engine::make<YesUI>();
    EXPECT_EQ(bare->btn_yes, nullptr);
}
