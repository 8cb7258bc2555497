// How many of the game server's connections one player's client holds: registration (its picture
// check, then the call) and login go over one kept-alive connection, and the ground's pictures
// and portraits with its calls over at most two, so the server's per-address limit counts
// players, not their downloads, and a try after a refusal needs no new connection.
#include "engine/net/HttpClient.h"
#include "mygame/model/map/MapModel.h"
#include "tests/mygame/vc/login/LoginScreens.h"

#include <gtest/gtest.h>

using namespace screentest;
using namespace logintest;

TEST(Connections, RegistrationAndLoginUseOneAndTheGroundAtMostTwo) {
    World world;
    auto picture = world.picture("me.png", png(40, 40));
    auto& http = world.server->http();
    Game game(world);
    game.toLoginPanel();
    auto form = openRegistration(game);
    ASSERT_TRUE(form);
    fillRegistration(game, *form, "单线", "pw", picture);
    game.clickButton(form->ui->btn_register);
    ASSERT_TRUE(game.runUntil(
        [&] { return game.topPanelText() == "单线 注册完毕！请使用用户名和密码登陆游戏."; }));
    EXPECT_EQ(http.peakConnections(), 1u) << "the picture check and the call on one connection";
    dismiss(game);
    if (auto f = panel<mygame::RegisterView>())
        f->showOut();
    game.login("单线", "pw");
    // The ground asks for its site and loads the site picture and every portrait on it.
    game.h.advance(2000);
    EXPECT_LE(http.peakConnections(), static_cast<size_t>(engine::HttpClient::kMaxHostConnections));
}
