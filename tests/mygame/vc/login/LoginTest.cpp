// The login screen against the real server: the loading panel and its percentage, a refused
// log-in, the remembered name on the next run, and the way to the ground.
#include "common/view/AppLayer.h"
#include "engine/app/Context.h"
#include "engine/display/BitmapData.h"
#include "engine/display/Stage.h"
#include "engine/util/Md5.h"
#include "mygame/GameModuleContext.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/vc/ground/view/GroundView.h"
#include "mygame/vc/login/view/LoginMediator.h"
#include "tests/mygame/vc/GroundLookup.h"
#include "tests/mygame/vc/login/LoginScreens.h"

#include <gtest/gtest.h>

using namespace screentest;
using namespace logintest;

namespace {

// The ground in the main layer, shown or not, with its picture and the portrait of every one of
// at least `characters` standing on its site in.
bool groundBuilt(std::size_t characters) {
    auto main = common::AppLayer::app()->LAYER_MAIN;
    auto ground = main->numChildren() == 1
                      ? std::dynamic_pointer_cast<mygame::GroundView>(main->getChildAt(0))
                      : nullptr;
    if (!ground || !ground->bg || !ground->bg->loaded() || !ground->charContainer ||
        !ground->mapVo || !ground->mapVo->userList ||
        ground->mapVo->userList->size() < characters ||
        ground->charContainer->numChildren() != static_cast<int>(ground->mapVo->userList->size()))
        return false;
    for (auto& c : ground->charContainer->children())
        if (auto v = std::dynamic_pointer_cast<mygame::CharacterView>(c);
            !v || !v->bitmap || !v->bitmap->bitmapData())
            return false;
    return true;
}

} // namespace

TEST(Login, TheGroundIsFetchedBehindTheFadingPanelUnseenAndShowsWholeWhenTheFadeEnds) {
    World world;
    servertest::Client reg(world.port);
    reg.signUp("林小雨", world.pics, engine::md5Hex("secret"));
    for (auto name : {"路人甲", "路人乙", "路人丙"})
        reg.signUp(name, world.pics);
    const std::size_t characters = 4; // the four players, with the town's monsters
    Game game(world);
    game.toLoginPanel();
    auto view = panel<mygame::LoginView>();
    ASSERT_TRUE(view);
    auto& loop = game.h.loop();
    auto bus = game.module()->context()->eventDispatcher();
    double fadeStart = -1, fadeEnd = -1, builtAt = -1;
    bool builtAtEnd = false;
    engine::EventDispatcher::Listener onComplete([&](engine::Event&) { fadeStart = loop.now(); });
    engine::EventDispatcher::Listener onSuccess([&](engine::Event&) {
        fadeEnd = loop.now();
        builtAtEnd = groundBuilt(characters);
    });
    bus->addEventListener("loginComplete", onComplete);
    bus->addEventListener("loginSuccess", onSuccess);

    game.typeInto(view->ui->text_username, "林小雨");
    game.typeInto(view->ui->text_password, "secret");
    game.clickButton(view->ui->btn_login);
    auto stage = game.h.stage();
    auto main = common::AppLayer::app()->LAYER_MAIN;
    int fadeFrames = 0;
    std::vector<double> panelAlpha;
    ASSERT_TRUE(game.runUntil([&] {
        if (fadeStart < 0 || fadeEnd >= 0)
            return fadeEnd >= 0;
        if (builtAt < 0 && groundBuilt(characters))
            builtAt = loop.now();
        // The stage drawn as it is and drawn without the main layer are the same picture:
        // nothing of the ground shows through the fading panel.
        ++fadeFrames;
        panelAlpha.push_back(view->alpha());
        auto draw = [&](bool withMain) {
            auto frame = engine::BitmapData::create(stage->stageWidth(), stage->stageHeight(),
                                                    false, 0xff000000 | stage->color());
            bool was = main->visible();
            main->setVisible(was && withMain);
            frame->draw(*stage);
            main->setVisible(was);
            return frame;
        };
        auto shownFrame = draw(true), without = draw(false);
        auto& shown = *shownFrame;
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += shown.getPixel32(x, y) != without->getPixel32(x, y);
        EXPECT_EQ(differing, 0) << "at " << loop.now() - fadeStart << " ms into the fade";
        return false;
    }));
    bus->removeEventListener("loginComplete", onComplete);
    bus->removeEventListener("loginSuccess", onSuccess);
    // The fade is the login screen's own: 600 ms, frame by frame down to nothing.
    EXPECT_NEAR(fadeEnd - fadeStart, 600, 1000.0 / 30 + 1);
    EXPECT_GE(fadeFrames, 15);
    for (std::size_t i = 1; i < panelAlpha.size(); ++i)
        EXPECT_LE(panelAlpha[i], panelAlpha[i - 1]);
    // The site, its picture and the portraits were asked for and had come while the panel faded,
    // so the ground is whole on the screen as soon as the fade has ended.
    EXPECT_TRUE(builtAtEnd);
    EXPECT_GE(builtAt, fadeStart);
    EXPECT_LT(builtAt, fadeEnd);
    EXPECT_TRUE(groundShown());
    ASSERT_TRUE(game.maps()->curMap());
    EXPECT_EQ(game.maps()->curMap()->width, static_cast<int>(shownGround()->bg->width()));
}

TEST(Login, ARefusedLogInRemembersTheNameAndTheNextRunLogsInWithIt) {
    World world;
    ASSERT_GT(world.registerPlayer("林小雨", "secret"), 0);
    std::string skinName;
    {
        Game game(world);
        // Loading: the waiting panel over the login panel, without button.
        ASSERT_TRUE(panel<mygame::LoginView>());
        EXPECT_EQ(game.topPanelText().rfind("游戏资源加载中...", 0), 0u) << game.topPanelText();
        game.toLoginPanel();
        auto view = panel<mygame::LoginView>();
        skinName = view->ui->text_username->text(); // nothing stored yet: the skin's text
        EXPECT_TRUE(view->ui->text_password->displayAsPassword());
        EXPECT_EQ(view->ui->btn_login->text_text->text(), "登陆");
        EXPECT_EQ(view->ui->btn_register->text_text->text(), "注册");

        game.typeInto(view->ui->text_username, "林小雨");
        game.typeInto(view->ui->text_password, "wrong");
        game.clickButton(view->ui->btn_login);
        EXPECT_EQ(game.topPanelText(), "登录中...");
        ASSERT_TRUE(
            game.runUntil([&] { return game.topPanelText() == "密码错误或用户名不存在!"; }));
        game.settle();
        EXPECT_TRUE(panel<mygame::LoginView>()); // still there, usable again
    }
    Game game(world);
    game.toLoginPanel();
    auto view = panel<mygame::LoginView>();
    EXPECT_EQ(view->ui->text_username->text(), "林小雨");
    EXPECT_NE(skinName, "林小雨");
    game.typeInto(view->ui->text_password, "secret");
    // Enter submits the log-in.
    game.h.pressKey(13, 13);
    ASSERT_TRUE(
        game.runUntil([&] { return game.maps()->curMap() && game.maps()->curMap()->width > 0; }));
    game.h.advance(2000);
    EXPECT_FALSE(panel<mygame::LoginView>());
    EXPECT_EQ(game.users()->me()->name, "林小雨");
    auto main = common::AppLayer::app()->LAYER_MAIN;
    ASSERT_EQ(main->numChildren(), 1);
    auto ground = std::dynamic_pointer_cast<mygame::GroundView>(main->getChildAt(0));
    ASSERT_TRUE(ground);
    EXPECT_GT(ground->bg->width(), 700);
    // The background picture of the login screen is gone with it.
    EXPECT_EQ(common::AppLayer::app()->LAYER_BG->numChildren(), 0);
}

TEST(Login, AnEmptyPasswordIsSentAsTypedAndTheServerDecides) {
    World world;
    // One player whose password is empty, one whose password is not.
    for (auto [name, password] : {std::pair{"无密码", ""}, std::pair{"有密码", "secret"}})
        ASSERT_GT(world.registerPlayer(name, password), 0);
    Game game(world);
    game.toLoginPanel();
    struct Case {
        const char* name;
        bool admitted;
    } cases[] = {{"有密码", false}, {"无密码", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = panel<mygame::LoginView>();
        ASSERT_TRUE(view);
        game.typeInto(view->ui->text_username, c.name);
        game.typeInto(view->ui->text_password, "");
        ASSERT_EQ(view->ui->text_password->text(), "");
        game.clickButton(view->ui->btn_login);
        EXPECT_EQ(game.topPanelText(), "登录中...");
        if (!c.admitted) {
            ASSERT_TRUE(
                game.runUntil([&] { return game.topPanelText() == "密码错误或用户名不存在!"; }));
            dismiss(game);
            continue;
        }
        ASSERT_TRUE(game.runUntil(
            [&] { return game.maps()->curMap() && game.maps()->curMap()->width > 0; }));
        EXPECT_EQ(game.users()->me()->name, c.name);
    }
}

TEST(Login, TheKeyboardGoesToThePasswordWhenTheNameIsFilledInAndToTheNameOtherwise) {
    World world;
    servertest::Client(world.port).signUp("林小雨", world.pics, engine::md5Hex("secret"));
    {
        // A first start: nothing remembered, so what the player types is the name; Tab moves on
        // to the password, and Enter sends both as typed.
        Game game(world);
        game.toLoginPanel();
        auto view = panel<mygame::LoginView>();
        ASSERT_TRUE(view);
        game.h.typeText("林小雨");
        EXPECT_EQ(view->ui->text_username->text(), "林小雨");
        game.h.pressKey(9, 9);
        game.h.typeText("wrong");
        EXPECT_EQ(view->ui->text_password->text(), "wrong");
        game.h.pressKey(13, 13);
        ASSERT_TRUE(
            game.runUntil([&] { return game.topPanelText() == "密码错误或用户名不存在!"; }));
    }
    // The next start: the name is filled in, the password is typed straight away.
    Game game(world);
    game.toLoginPanel();
    auto view = panel<mygame::LoginView>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->ui->text_username->text(), "林小雨");
    game.h.typeText("secret");
    EXPECT_EQ(view->ui->text_username->text(), "林小雨");
    EXPECT_EQ(view->ui->text_password->text(), "secret");
    game.h.pressKey(13, 13);
    ASSERT_TRUE(
        game.runUntil([&] { return game.maps()->curMap() && game.maps()->curMap()->width > 0; }));
    EXPECT_EQ(game.users()->me()->name, "林小雨");
}
