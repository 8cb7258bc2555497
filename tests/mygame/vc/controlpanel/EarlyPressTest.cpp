// The control panels in the very moment they appear, against the real server and chat relay: the
// player presses Enter or the send button before the chat has connected, and the world-map button
// before the first site has arrived. Both do nothing; once the chat has connected and the site
// has arrived, the same presses work.
#include "common/center/PopCenter.h"
#include "common/view/AppLayer.h"
#include "engine/app/CommandMap.h"
#include "engine/app/Context.h"
#include "engine/util/Md5.h"
#include "mygame/GameModuleContext.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/vc/controlpanel/chat/ChatTextField.h"
#include "mygame/vc/controlpanel/view/ControllerView.h"
#include "mygame/vc/events/LoginEvent.h"
#include "mygame/vc/ground/controller/GroundJoinCommand.h"
#include "mygame/vc/worldmap/view/WorldMapView.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

using namespace screentest;

namespace {

std::shared_ptr<mygame::WorldMapView> worldMap() {
    for (auto& p : common::PopCenter::getInstance()->panels())
        if (auto v = std::dynamic_pointer_cast<mygame::WorldMapView>(p))
            return v;
    return nullptr;
}

struct EarlyPress : ::testing::Test {
    World world;
    std::unique_ptr<Game> game;
    // Run once, right after the panels have been added on "loginSuccess": the chat is connecting
    // and the site has been asked for, neither answered (answers come on later turns of the loop).
    // It runs inside a turn of the loop, so it presses and types but lets no time pass.
    std::function<void()> atJoin;
    bool joined = false;

    void SetUp() override {
        ASSERT_GT(world.registerPlayer("急性子", "pw", "players/hero04.png"), 0);
    }
    void logIn() {
        joined = false;
        game.reset();
        game = std::make_unique<Game>(world);
        engine::EventDispatcher::Listener onJoin([this](engine::Event&) {
            if (joined)
                return;
            joined = true;
            ASSERT_TRUE(onMenu<mygame::ControllerView>());
            ASSERT_TRUE(onMenu<mygame::ChatTextField>());
            ASSERT_FALSE(game->maps()->curMap());
            if (atJoin)
                atJoin();
        });
        game->module()->context()->eventDispatcher()->addEventListener("loginSuccess", onJoin);
        // The ground is built when the fade has ended, not behind it: so the site is asked for
        // only as the panels come, as on a server slower than the login panel's fade.
        game->module()->context()->commandMap()->unmapEvent<mygame::GroundJoinCommand>(
            mygame::LoginEvent::LOGIN_LEAVING);
        game->login("急性子", "pw");
        ASSERT_TRUE(joined);
    }
    std::vector<std::string> log() const {
        auto& a = onMenu<mygame::ChatTextField>()->ui->text_chat->chatArray;
        return {a.begin(), a.end()};
    }
    bool logHas(const std::string& part) const {
        for (auto& l : log())
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
};

} // namespace

TEST_F(EarlyPress, SendingBeforeTheChatHasConnectedDoesNothingAndLeavesTheInput) {
    struct Case {
        const char* how;
        bool enter;
    } cases[] = {{"Enter", true}, {"the send button", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        std::string early = std::string("早到的话-") + (c.enter ? "回车" : "按钮");
        atJoin = [&] {
            auto ui = onMenu<mygame::ChatTextField>()->ui;
            game->typeInto(ui->text_input, early);
            if (c.enter)
                game->h.pressKey(13, 13);
            else
                game->clickButton(ui->btn_send);
            EXPECT_EQ(ui->text_input->text(), early);
        };
        logIn();
        // Connected: the join line went out and came back; the input was emptied for the chat.
        ASSERT_TRUE(game->runUntil([&] { return logHas("<b>急性子</b> 进入了游戏! ]"); }, 5000));
        auto ui = onMenu<mygame::ChatTextField>()->ui;
        EXPECT_EQ(ui->text_input->text(), "");
        // Now the same press sends; what would have gone out earlier would have come back first.
        std::string late = std::string("后来的话") + (c.enter ? "回车" : "按钮");
        game->typeInto(ui->text_input, late);
        if (c.enter)
            game->h.pressKey(13, 13);
        else
            game->clickButton(ui->btn_send);
        EXPECT_EQ(ui->text_input->text(), "");
        ASSERT_TRUE(game->runUntil([&] { return logHas("]：" + late); }, 5000));
        EXPECT_FALSE(logHas("早到的话")) << "sent before the chat had connected";
    }
}

TEST_F(EarlyPress, TheWorldMapButtonDoesNothingBeforeTheFirstSite) {
    atJoin = [&] {
        auto before = game->panelCount();
        game->clickButton(onMenu<mygame::ControllerView>()->ui->btn_map);
        EXPECT_FALSE(worldMap());
        EXPECT_EQ(game->panelCount(), before);
    };
    logIn();
    // The site has arrived: the same button opens the map, marked on it.
    ASSERT_TRUE(game->maps()->curMap());
    game->clickButton(onMenu<mygame::ControllerView>()->ui->btn_map);
    game->settle();
    auto shown = worldMap();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->ui->text_total->text(),
              "共 " + std::to_string(game->maps()->getMapNum()) + " 张地图");
}
