// An edge button of the ground against the real server: the create look where the neighbouring
// site has no map, the move look with the map's name once one is created there, by the player
// (the same button switches, the ground is not rebuilt) or by someone else (seen at a refresh).
#include "common/center/PopCenter.h"
#include "common/view/AppLayer.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/ui/panel/YesNoView.h"
#include "mygame/ui/panel/YesView.h"
#include "mygame/vc/controlpanel/view/ControllerView.h"
#include "mygame/vc/ground/view/GroundView.h"
#include "mygame/vc/ground/view/MapButton.h"
#include "mygame/vc/map/view/CreateMapView.h"
#include "tests/mygame/vc/GroundLookup.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

using namespace screentest;
using mygame::MapButton;

namespace {

constexpr const char* PASSWORD = "5f4dcc3b5aa765d61d8327deb882cf99"; // "password"

struct EdgeButtons : ::testing::Test {
    World world;
    std::unique_ptr<Game> game;
    std::string picture;

    std::shared_ptr<mygame::GroundView> ground() const { return shownGround(); }
    // The buttons are added down, up, left, right.
    std::shared_ptr<MapButton> button(int index) const {
        return std::dynamic_pointer_cast<MapButton>(ground()->btnContainer->getChildAt(index));
    }
    template <class V> std::shared_ptr<V> top() const {
        auto& panels = common::PopCenter::getInstance()->panels();
        return panels.empty() ? nullptr : std::dynamic_pointer_cast<V>(panels.back());
    }
    static void expectLook(const MapButton& b, const char* symbol, const std::string& name) {
        EXPECT_EQ(b.skinName(), symbol);
        // The background is the new look's own and shows the frame of the button's state.
        ASSERT_TRUE(b.mc_bg);
        EXPECT_EQ(b.mc_bg->parent(), b.skin().get());
        EXPECT_EQ(b.mc_bg->currentFrame(), MapButton::frameMap().at(b.status()));
        if (symbol == std::string(MapButton::MOVE_SKIN)) {
            ASSERT_TRUE(b.text_mapName);
            EXPECT_EQ(b.text_mapName->text(), name);
            EXPECT_EQ(b.text_mapName->parent(), b.skin().get());
        }
    }
    void SetUp() override {
        picture = world.picture("wide.png", png(800, 600));
        // The player stands on 2,0 with the gold a map costs; 3,0 east and 2,1 south are free.
        servertest::Client c(world.port);
        auto me = c.signUp("建造者", world.pics)["user"]["user_id"].get<std::string>();
        world.setUser(me, "site_x", 2);
        game = std::make_unique<Game>(world);
        game->login("建造者", "password");
        ASSERT_EQ(game->maps()->curMap()->site(), "2,0");
    }
};

} // namespace

TEST_F(EdgeButtons, AMapCreatedNextDoorTurnsTheCreateButtonIntoAMoveButton) {
    auto g = ground();
    auto buttons = g->btnContainer;
    auto east = button(3);
    ASSERT_EQ(east->targetSite, "3,0");
    ASSERT_FALSE(east->mapVo);
    expectLook(*east, MapButton::CREATE_SKIN, "");
    double x = east->x(), y = east->y();

    // The player creates a map there through the button, the question and the form.
    game->clickButton(east);
    game->settle();
    auto ask = top<mygame::YesNoView>();
    ASSERT_TRUE(ask);
    game->clickButton(ask->ui->btn_yes);
    game->settle();
    auto form = top<mygame::CreateMapView>();
    ASSERT_TRUE(form);
    form->ui->text_name->setText("新大陆");
    form->ui->text_img->setText(picture);
    form->ui->text_info->setText("东边的新地方");
    game->clickButton(form->ui->btn_create);
    ASSERT_TRUE(game->runUntil([&] { return game->topPanelText() == "地图创建完毕！"; }, 10000))
        << game->topPanelText();
    game->settle();
    game->clickButton(top<mygame::YesView>()->ui->btn_yes);
    game->settle();
    EXPECT_TRUE(common::PopCenter::getInstance()->panels().empty());

    // The same button in the same ground, now leading into the new map.
    EXPECT_EQ(ground(), g);
    EXPECT_EQ(g->btnContainer, buttons);
    EXPECT_EQ(button(3), east);
    ASSERT_TRUE(east->mapVo);
    EXPECT_EQ(east->mapVo->name, "新大陆");
    expectLook(*east, MapButton::MOVE_SKIN, "新大陆");
    EXPECT_DOUBLE_EQ(east->x(), x);
    EXPECT_DOUBLE_EQ(east->y(), y);
    // The other buttons kept their looks.
    expectLook(*button(0), MapButton::CREATE_SKIN, "");
    game->h.mouseMove(5, 5);
    expectLook(*east, MapButton::MOVE_SKIN, "新大陆");
    game->clickButton(east);
    game->settle();
    ask = top<mygame::YesNoView>();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->ui->text_content->text(), "是否进入地图：3,0");
    game->clickButton(ask->ui->btn_no);
    game->settle();

    // Someone else creates one south; the refresh shows it.
    servertest::Client other(world.port);
    auto id = other.signUp("邻居", world.pics)["user"]["user_id"].get<std::string>();
    world.setUser(id, "site_x", 2);
    ASSERT_GT(other
                  .call("map/add", {{"site", "2,1"},
                                    {"name", "南方"},
                                    {"img", picture},
                                    {"info", "南边"},
                                    {"bgm", "1"}})["s"]
                  .get<int>(),
              0);
    expectLook(*button(0), MapButton::CREATE_SKIN, "");
    auto bar = std::dynamic_pointer_cast<mygame::ControllerView>(
        common::AppLayer::app()->LAYER_MENU->getChildAt(0));
    ASSERT_TRUE(bar);
    game->clickButton(bar->ui->btn_refresh);
    ASSERT_TRUE(game->runUntil([&] {
        if (ground()->btnContainer->numChildren() != 4)
            return false;
        auto south = button(0);
        return south && south->mapVo && south->targetSite == "2,1";
    }));
    game->h.mouseMove(5, 5);
    expectLook(*button(0), MapButton::MOVE_SKIN, "南方");
    expectLook(*button(3), MapButton::MOVE_SKIN, "新大陆");
}
