// How many of the game server's connections one player's client holds: registration (its picture
// check, then the call) and login go over one kept-alive connection, and the ground's pictures
// and portraits with its calls over at most two, so the server's per-address limit counts
// players, not their downloads, and a try after a refusal needs no new connection.
#include "common/center/PopCenter.h"
#include "engine/net/HttpClient.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/vc/login/view/LoginView.h"
#include "mygame/vc/login/view/RegisterView.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

using namespace screentest;

namespace {

template <class V> std::shared_ptr<V> panel() {
    for (auto& p : common::PopCenter::getInstance()->panels())
        if (auto v = std::dynamic_pointer_cast<V>(p))
            return v;
    return nullptr;
}

} // namespace

TEST(Connections, RegistrationAndLoginUseOneAndTheGroundAtMostTwo) {
    World world;
    auto picture = world.picture("me.png", png(40, 40));
    auto& http = world.server->http();
    Game game(world);
    game.toLoginPanel();
    game.clickButton(panel<mygame::LoginView>()->ui->btn_register);
    game.settle();
    auto form = panel<mygame::RegisterView>();
    ASSERT_TRUE(form);
    game.typeInto(form->ui->text_username, "单线");
    game.typeInto(form->ui->text_password, "pw");
    game.typeInto(form->ui->text_img, picture);
    game.clickButton(form->ui->btn_register);
    ASSERT_TRUE(game.runUntil(
        [&] { return game.topPanelText() == "单线 注册完毕！请使用用户名和密码登陆游戏."; }));
    EXPECT_EQ(http.peakConnections(), 1u) << "the picture check and the call on one connection";
    game.settle();
    common::PopCenter::getInstance()->panels().back()->showOut();
    game.settle();
    if (auto f = panel<mygame::RegisterView>())
        f->showOut();
    game.login("单线", "pw");
    // The ground asks for its site and loads the site picture and every portrait on it.
    game.h.advance(2000);
    EXPECT_LE(http.peakConnections(), static_cast<size_t>(engine::HttpClient::kMaxHostConnections));
}
