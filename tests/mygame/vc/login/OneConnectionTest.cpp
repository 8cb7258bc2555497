// A player's client holds one connection of the game server from the login panel to the ground,
// the site's pictures and portraits included: its calls and downloads take turns on one kept-alive
// connection, so the server's per-address limit counts players, not their downloads.
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "tests/mygame/vc/ScreenWorld.h"

#include <gtest/gtest.h>

using namespace screentest;

TEST(OneConnection, APlayerHoldsOneConnectionFromRegistrationToTheGround) {
    World world;
    {
        servertest::Client reg(world.port);
        ASSERT_GT(reg.call("user/register", {{"name", "单线"},
                                             {"password", "5f4dcc3b5aa765d61d8327deb882cf99"},
                                             {"img", world.pics + "players/hero02.png"},
                                             {"info", ""}})["s"]
                      .get<int>(),
                  0);
    }
    auto& http = world.server->http();
    ASSERT_TRUE(http.waitForConnections(0, 5000));
    const size_t before = http.peakConnections();
    Game game(world);
    // The password the digest above stands for.
    game.login("单线", "password");
    // The ground asks for its site and loads the site picture and every portrait on it.
    ASSERT_TRUE(game.runUntil([&] { return game.maps()->curMap() != nullptr; }));
    game.h.advance(2000);
    EXPECT_TRUE(http.waitForConnections(1, 5000)) << "one connection, kept alive";
    EXPECT_EQ(http.peakConnections(), std::max<size_t>(before, 1))
        << "never a second one for the same player";
}
