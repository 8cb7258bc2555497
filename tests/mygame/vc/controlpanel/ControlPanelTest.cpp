// The control panels against the real server and chat relay: the controller bar, the site
// caption, the cool-down clock, and the chat panel with its escaping, its 10-line log and another
// player who arrives and talks.
#include "common/center/PopCenter.h"
#include "common/view/AppLayer.h"
#include "engine/app/Context.h"
#include "engine/util/Md5.h"
#include "mygame/GameModuleContext.h"
#include "mygame/model/chat/ChatModel.h"
#include "mygame/model/chat/event/ControllPanelEvent.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/vc/controlpanel/chat/ChatTextField.h"
#include "mygame/vc/controlpanel/view/CdTimeView.h"
#include "mygame/vc/controlpanel/view/ControllerView.h"
#include "mygame/vc/controlpanel/view/MapInfoView.h"
#include "mygame/vc/ground/character/CharacterView.h"
#include "mygame/vc/ground/view/GroundView.h"
#include "tests/mygame/vc/GroundLookup.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

using namespace screentest;

namespace {

struct ControlPanels : ::testing::Test {
    World world;
    std::unique_ptr<Game> game;
    void SetUp() override {
        ASSERT_GT(world.registerPlayer("Lin<b>", "pw", "players/hero04.png"), 0);
        game = std::make_unique<Game>(world);
        game->login("Lin<b>", "pw");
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
    bool connected() {
        return game->runUntil([&] { return logHas("进入了游戏! ]"); }, 5000);
    }
};

} // namespace

TEST_F(ControlPanels, TheBarTheCaptionAndTheClockShowThePlayerAndTheSite) {
    auto bar = onMenu<mygame::ControllerView>();
    auto me = game->users()->me();
    EXPECT_EQ(bar->ui->text_name->text(), "Lin<b>");
    EXPECT_EQ(bar->ui->text_level->text(), "LV:1");
    EXPECT_EQ(bar->ui->text_rank->text(), "RANK:" + std::to_string(me->rank));
    EXPECT_EQ(bar->ui->text_mapPoint->text(), "金币:10");
    // Bottom right, overhanging the corner by 3.9 and 1.9 pixels.
    EXPECT_NEAR(bar->x() + bar->width(), 903.9, 1e-9);
    EXPECT_NEAR(bar->y() + bar->height(), 601.9, 1e-9);

    auto caption = onMenu<mygame::MapInfoView>();
    auto& map = *game->maps()->curMap();
    EXPECT_EQ(caption->ui->text_name->text(), map.name);
    EXPECT_EQ(caption->ui->text_site->text(), "(0,0)");
    EXPECT_EQ(caption->ui->text_info->text(), "◆" + map.info);

    auto clock = onMenu<mygame::CdTimeView>();
    EXPECT_FALSE(clock->visible());
    EXPECT_EQ(log().front(), "登陆游戏！");

    // A site change starts the cool-down: the clock counts it down and goes at 0.
    game->users()->moveSite("1,0");
    ASSERT_TRUE(game->runUntil([&] { return clock->visible(); }, 3000));
    int shown = std::stoi(clock->ui->text_cd->text());
    EXPECT_GT(shown, 0);
    EXPECT_EQ(caption->ui->text_site->text(), "(1,0)");
    game->h.advance(1100);
    EXPECT_EQ(std::stoi(clock->ui->text_cd->text()), shown - 1);
    game->h.advance(1000.0 * shown + 200);
    EXPECT_FALSE(clock->visible());
}

TEST_F(ControlPanels, ChatLinesGoOutEscapedAndTheLogKeepsTheLastTen) {
    ASSERT_TRUE(connected());
    auto chat = onMenu<mygame::ChatTextField>();
    // The join line came back from the relay, the name escaped, in the player's colour.
    EXPECT_TRUE(logHas("[ <b>Lin&lt;b&gt;</b> 进入了游戏! ]"));
    EXPECT_TRUE(logHas("<font color='#"));

    auto input = chat->ui->text_input;
    game->typeInto(input, "a<b>c - d");
    game->h.pressKey(13, 13);
    EXPECT_EQ(input->text(), "");
    ASSERT_TRUE(game->runUntil([&] { return logHas("]：a&lt;b&gt;c"); }, 5000));
    // Shown as typed, never as markup; the dash went out as the full-width one.
    EXPECT_NE(chat->ui->text_chat->text_text->text().find("[ Lin<b> ]：a<b>c － d"),
              std::string::npos);

    // The field itself cuts a long line.
    game->typeInto(input, std::string(10000, 'x'));
    EXPECT_EQ(input->text().size(), 190u);
    game->clickButton(chat->ui->btn_send);
    EXPECT_EQ(input->text(), "");

    auto bus = game->module()->context()->eventDispatcher();
    for (int i = 1; i <= 12; ++i) {
        mygame::ControllPanelEvent e(mygame::ControllPanelEvent::SEND_MSG,
                                     "line " + std::to_string(i));
        bus->dispatchEvent(e);
    }
    auto lines = log();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), "line 3");
    EXPECT_EQ(lines.back(), "line 12");
}

TEST_F(ControlPanels, AVeryLongLineFromAnotherPlayerReachesTheLogCutAndTheChatGoesOn) {
    ASSERT_TRUE(connected());
    Peer other(world, "Mei", world.pics + "players/hero05.png");
    std::string longLine = "<font color='#88cc88'>[ <b>Mei</b> ]：";
    while (longLine.size() < 12'000)
        longLine += "很长的一行没有尽头 ";
    other.say(longLine);
    ASSERT_TRUE(game->runUntil([&] { return logHas("<b>Mei</b> ]：很长的一行"); }, 5000));
    auto chat = onMenu<mygame::ChatTextField>();
    for (auto& l : log())
        EXPECT_LE(l.size(), mygame::ChatModel::MAX_LINE_BYTES + 3);
    // What the field lays out and draws is bounded too: ten lines of the bound at most.
    EXPECT_LE(chat->ui->text_chat->text_text->text().size(),
              10 * mygame::ChatModel::MAX_LINE_BYTES);
    game->h.advance(100); // drawn
    Peer third(world, "Ann", world.pics + "players/hero03.png");
    third.say("<font color='#3366cc'>[ <b>Ann</b> ]：还在吗</font>");
    ASSERT_TRUE(game->runUntil([&] { return logHas("[ <b>Ann</b> ]：还在吗</font>"); }, 5000));
}

TEST_F(ControlPanels, AnotherPlayerArrivesAndTalks) {
    ASSERT_TRUE(connected());
    Peer other(world, "Mei", world.pics + "players/hero05.png");
    other.say("<font color='#88cc88'>[ <b>Mei</b> 进入了游戏! ]</font>");
    ASSERT_TRUE(game->runUntil([&] { return logHas("<b>Mei</b> 进入了游戏!"); }, 5000));
    // The relay passes the game's own markup and nothing else.
    other.say("<font color='#88cc88'>[ <b>Mei</b> ]：<img src='x'>hi</font>");
    ASSERT_TRUE(game->runUntil([&] { return logHas("]：&lt;img"); }, 5000));

    // A refresh of the site shows her standing there.
    std::string id = other.login["user"]["user_id"].get<std::string>();
    auto standing = [&] { return characterOn(id) != nullptr; };
    EXPECT_FALSE(standing());
    game->clickButton(onMenu<mygame::ControllerView>()->ui->btn_refresh);
    ASSERT_TRUE(game->runUntil(standing, 5000));
}
