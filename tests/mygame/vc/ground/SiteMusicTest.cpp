// The ground's music against the real server's world: every site update (here the control bar's
// refresh after the player has been moved on the server) plays the music its map's `bgm` names,
// and starts it anew even when the music is the same.
#include "common/view/AppLayer.h"
#include "mkit/sound/BgmPlayer.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/vc/controlpanel/view/ControllerView.h"
#include "tests/mygame/vc/GroundLookup.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

using namespace screentest;

TEST(SiteMusic, EverySiteUpdatePlaysTheMusicOfItsMap) {
    World world;
    servertest::Client c(world.port);
    std::string id = c.signUp("乐师", world.pics)["user"]["user_id"];
    Game game(world);
    game.login("乐师", "password");
    auto bgm = mkit::BgmPlayer::getInstance();
    // The login music has faded out; the town's plays.
    game.h.advance(600);
    ASSERT_TRUE(bgm->mysound());
    EXPECT_EQ(bgm->mysound()->name(), "sound_bgm0");
    EXPECT_TRUE(bgm->playing());

    std::shared_ptr<mygame::ControllerView> bar;
    for (auto& v : common::AppLayer::app()->LAYER_MENU->children())
        if (auto b = std::dynamic_pointer_cast<mygame::ControllerView>(v))
            bar = b;
    ASSERT_TRUE(bar);
    // The sites of the world and their maps' music codes: 1,0 "1", -1,0 "2", 0,-1 "3", 0,1 "0".
    struct Case {
        int x, y;
        const char* music;
    } cases[] = {
        {1, 0, "sound_bgm1"},  {-1, 0, "sound_bgm2"},
        {0, -1, "sound_bgm3"}, {0, -1, "sound_bgm3"}, // the same site again
        {1, 1, "sound_bgm3"},                         // another site with the same music
        {0, 1, "sound_bgm0"},
    };
    for (const auto& k : cases) {
        std::string site = std::to_string(k.x) + "," + std::to_string(k.y);
        SCOPED_TRACE(site);
        world.setUser(id, "site_x", k.x);
        world.setUser(id, "site_y", k.y);
        auto before = bgm->mysound();
        auto old = shownGround()->charContainer;
        game.clickButton(bar->ui->btn_refresh);
        ASSERT_TRUE(game.runUntil([&] {
            auto g = shownGround();
            return g->mapVo->site() == site && g->charContainer != old;
        }));
        // The old music fades out (about half a second), then the new one starts from its start.
        game.h.advance(600);
        ASSERT_TRUE(bgm->mysound());
        EXPECT_EQ(bgm->mysound()->name(), k.music);
        EXPECT_NE(bgm->mysound(), before) << "the music was not started anew";
        EXPECT_TRUE(bgm->playing());
        EXPECT_EQ(game.maps()->curMap()->site(), site);
    }
}
