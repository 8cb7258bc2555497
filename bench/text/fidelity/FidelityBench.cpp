// Every screen of the tour laid out by the engine's text layout and by the old Pango layout, at
// the game's scale, text field by text field: prints the largest differences per screen and over
// all, and fails when a line of Chinese alone differs in width, another line by more than 2 px, or
// a line's height by more than half a pixel. (The frames themselves are held by the panel-frame
// tests, which run on the engine's layout.)
//
//   build/test/bench/text/fidelity/text_fidelity
#include "bench/text/fidelity/LayoutComparison.h"
#include "common/center/PopCenter.h"
#include "common/view/AppLayer.h"
#include "engine/display/Stage.h"
#include "mygame/GameModuleContext.h"
#include "mygame/ui/panel/YesNoView.h"
#include "mygame/ui/panel/YesView.h"
#include "mygame/vc/charpanel/CharPanelView.h"
#include "mygame/vc/controlpanel/view/ControllerView.h"
#include "mygame/vc/events/MapEvent.h"
#include "mygame/vc/ground/character/CharacterMediator.h"
#include "mygame/vc/login/view/LoginView.h"
#include "mygame/vc/login/view/RegisterView.h"
#include "mygame/vc/map/view/CreateMapView.h"
#include "mygame/vc/toprank/view/TopRankView.h"
#include "mygame/vc/worldmap/view/WorldMapView.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using namespace screentest;

namespace {
// Sixteen ideographs with no spaces or punctuation. Text made of this name alone passes
// chineseOnly() and is held to a width difference of exactly zero.
const char* LONG_NAME = "天南地北云游四方走遍每个角落的人";
// The comma and full stop are the full-width forms U+FF0C and U+3002, which chineseOnly() accepts,
// so this text too falls under the zero limit for width.
const char* LONG_INFO = "走遍每一个角落，看尽每一处风景，只为寻找传说中的宝藏。";

// Null means either that no panel is open or that the top one is of another type. The test asserts
// on the result where later steps need the panel and skips the screen elsewhere.
template <class V> std::shared_ptr<V> topPanel() {
    auto& panels = common::PopCenter::getInstance()->panels();
    return panels.empty() ? nullptr : std::dynamic_pointer_cast<V>(panels.back());
}
// Looks at the direct children of the menu layer and takes the first match; a view nested deeper
// is not found.
template <class V> std::shared_ptr<V> onMenu() {
    for (auto& c : common::AppLayer::app()->LAYER_MENU->children())
        if (auto v = std::dynamic_pointer_cast<V>(c))
            return v;
    return nullptr;
}

// world is declared before game because game is built from it, and members are destroyed in
// reverse order. The figures in all grow with each stop() and are judged once at the end of the
// test.
struct Tour : ::testing::Test {
    World world;
    Game game{world};
    fidelity::Figures all;

    // Every shown text field on the stage.
    void stop(const std::string& screen) {
        game.h.frames(2);
        fidelity::Figures here;
        // A std::function rather than auto, because the lambda calls itself for the children and
        // needs a name it can capture by reference.
        std::function<void(const engine::DisplayObject&)> visit =
            [&](const engine::DisplayObject& o) {
                // Returning here skips the whole subtree, so a visible field inside a hidden
                // container is not measured.
                if (!o.visible())
                    return;
                // A text field ends the descent. Empty fields are not compared, and a field
                // without a name is labelled "text" after the screen's name.
                if (auto* f = dynamic_cast<const engine::TextField*>(&o)) {
                    if (!f->text().empty())
                        fidelity::compare(*f, screen + " " + (o.name().empty() ? "text" : o.name()),
                                          here);
                    return;
                }
                if (auto* box = dynamic_cast<const engine::DisplayContainer*>(&o))
                    for (auto& child : box->children())
                        visit(*child);
            };
        visit(*game.h.stage());
        std::cout << screen << ": " << here.report() << "\n";
        all.add(here);
    }
    // Needs an open panel: back() on an empty list is undefined. Settling afterwards lets the
    // closing finish before the next step asks for the top panel.
    void closeTop() {
        game.settle();
        common::PopCenter::getInstance()->panels().back()->showOut();
        game.settle();
    }
};

TEST_F(Tour, EveryScreenLaidOutByBothLayouts) {
    game.toLoginPanel();
    auto login = topPanel<mygame::LoginView>();
    ASSERT_TRUE(login);
    game.typeInto(login->ui->text_username, LONG_NAME);
    stop("login");
    game.clickButton(login->ui->btn_register);
    game.settle();
    auto form = topPanel<mygame::RegisterView>();
    ASSERT_TRUE(form);
    game.typeInto(form->ui->text_username, "新来的勇者");
    game.typeInto(form->ui->text_password, "secret");
    game.typeInto(form->ui->text_img, world.pics + "players/hero05.png");
    game.typeInto(form->ui->text_info, LONG_INFO);
    stop("register");
    game.clickButton(form->ui->btn_register);
    // The answer to the registration does not come at once. Waiting until the message is neither
    // empty nor the "检测中..." notice keeps stop() from measuring the interim text.
    ASSERT_TRUE(game.runUntil([&] {
        auto t = game.topPanelText();
        return !t.empty() && t != "检测中...";
    }));
    stop("registered");
    closeTop();
    // The message as the tour's player (tools/tour/shoot.sh) gets it.
    common::PopCenter::POP(engine::make<mygame::YesView>(
        "提示", std::string("云游四方") + " 注册完毕！请使用用户名和密码登陆游戏."));
    game.settle();
    stop("registered (tour)");
    closeTop();
    mygame::UserVo rival;
    rival.type = mygame::UserVo::TYPE_PLAYER;
    rival.name = LONG_NAME;
    rival.level = 30;
    rival.rank = 1000;
    common::PopCenter::POP(
        engine::make<mygame::YesNoView>("挑战", mygame::CharacterMediator::challengeText(rival)));
    game.settle();
    stop("challenge");
    // The first call closes the challenge, the second the panel that was still open beneath it.
    closeTop();
    closeTop();

    // Uses the name and password typed into the register form above, so the login depends on that
    // registration having gone through.
    game.login("新来的勇者", "secret");
    stop("ground");
    auto bar = onMenu<mygame::ControllerView>();
    ASSERT_TRUE(bar);
    game.clickButton(bar->ui->btn_char);
    game.settle();
    // A panel that does not open leaves its screen out of the figures without failing the test;
    // the same goes for the top rank and the map form below.
    if (auto chars = topPanel<mygame::CharPanelView>()) {
        game.typeInto(chars->ui->text_info, LONG_INFO);
        stop("character panel");
        closeTop();
    }
    game.clickButton(bar->ui->btn_rank);
    // Waits for the panel itself to appear, where the other screens only settle after the click.
    if (game.runUntil([] { return topPanel<mygame::TopRankView>() != nullptr; })) {
        game.settle();
        stop("top rank");
        closeTop();
    }
    game.clickButton(bar->ui->btn_map);
    game.settle();
    stop("world map");
    closeTop();
    // This form is opened by an event sent through the module's dispatcher, not by a click on the
    // bar.
    mygame::MapEvent ask(mygame::MapEvent::START_CREATE_MAP, "-12,-10");
    game.module()->context()->eventDispatcher()->dispatchEvent(ask);
    game.settle();
    if (auto map = topPanel<mygame::CreateMapView>()) {
        game.typeInto(map->ui->text_name, LONG_NAME);
        game.typeInto(map->ui->text_info, LONG_INFO);
        stop("map form");
        closeTop();
    }

    std::cout << "all screens: " << all.report() << "\n";
    // EXPECT rather than ASSERT, so one run reports each limit that is exceeded, with the text of
    // the worst line. Line tops and fields that break elsewhere are printed in the report but have
    // no limit here.
    EXPECT_EQ(all.chineseWidth, 0) << all.chineseWorst;
    EXPECT_LE(all.mixedWidth, 2) << all.mixedWorst;
    EXPECT_LE(all.lineHeight, 0.5) << all.heightWorst;
}
} // namespace
