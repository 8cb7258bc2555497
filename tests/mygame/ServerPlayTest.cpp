// The models play against the real varnok-server, started in this process on an ephemeral
// loopback port with a temporary database: register, log in, the site, points, a fight and the
// ranking, all through the game module, the network module and real HTTP.
#include "engine/app/Context.h"
#include "engine/core/Loop.h"
#include "engine/display/Sprite.h"
#include "mygame/GameModule.h"
#include "mygame/GameModuleContext.h"
#include "mygame/model/fight/event/FightDataEvent.h"
#include "mygame/model/user/event/UserDataEvent.h"
#include "mynet/NetModule.h"
#include "mynet/controller/HttpRemoteCenter.h"
#include "server_fixture.h"
#include "tests/mygame/GameModules.h"
#include "tests/mygame/GameParts.h"

using namespace gametest;
using mygame::UserDataEvent;

namespace {

// loop refers into services, so services must stay declared above it; as the first member it is
// also destroyed last.
struct ServerPlay : ::testing::Test {
    paneltest::Services services; // a stage, the message panels' skin, the pop-up centre
    engine::Loop& loop = services.h.loop();
    servertest::TestServer srv;
    std::shared_ptr<engine::Sprite> layer = engine::make<engine::Sprite>();
    std::shared_ptr<engine::app::Context> shell;
    std::shared_ptr<mynet::NetModule> net;
    std::shared_ptr<mygame::GameModule> game;
    std::shared_ptr<ShownPanels> panels = std::make_shared<ShownPanels>();
    std::shared_ptr<mygame::UserModel> users;
    std::shared_ptr<mygame::MapModel> maps;
    std::shared_ptr<mygame::FightModel> fights;
    std::vector<json> results;
    std::vector<std::string> events;
    std::vector<std::string> chat;
    // Each watched event adds its type, but only a user event with a result adds to results, so
    // the two lists do not line up by index.
    engine::EventDispatcher::Listener onResult{[this](engine::Event& e) {
        events.push_back(e.type());
        if (auto* u = dynamic_cast<UserDataEvent*>(&e); u && !u->result().is_null())
            results.push_back(u->result());
    }};
    engine::EventDispatcher::Listener onChat{[this](engine::Event& e) {
        chat.push_back(static_cast<mygame::ControllPanelEvent&>(e).msg());
    }};

    void SetUp() override {
        loadTables();
        resetGameState();
        std::string xml = "<setting><serverHeader>http://127.0.0.1:" + std::to_string(srv.port()) +
                          "/index.php?/</serverHeader></setting>";
        mygame::ServerSettings::reset();
        // Captures the text by value, since the source stays set after SetUp() returns, until
        // TearDown() clears it.
        mygame::ServerSettings::source = [xml] { return std::optional<std::string>(xml); };
        // Fills shell, net, game and the three models. The bus comes from the game's context, so
        // listeners can be added only after this; the settings already name srv's port by now.
        gametest::addModules(*this);
        auto bus = game->context()->eventDispatcher();
        for (const char* t :
             {UserDataEvent::LOGIN_COMPLETE, UserDataEvent::REGISTER_COMPLETE,
              UserDataEvent::TOP_RANK_UPDATE, mygame::FightDataEvent::FIGHT_COMPLETE,
              mygame::FightDataEvent::FIGHT_MOVIE_COMPLETE})
            bus->addEventListener(t, onResult);
        bus->addEventListener(mygame::ControllPanelEvent::SEND_MSG, onChat);
    }
    void TearDown() override {
        gametest::removeModules(*this);
        mygame::ServerSettings::source = nullptr;
        mygame::ServerSettings::reset();
        resetGameState();
    }
    // Runs the loop until no call is in flight, so the models have their replies before the test
    // looks. A timeout fails the test but returns only from here, and the test body goes on.
    void settle() {
        ASSERT_TRUE(loop.waitUntil([] { return !mynet::HttpRemoteCenter::getInstance()->busy(); }));
    }
};

} // namespace

// One story told in order: the log-in needs the registration, the fight needs the foe that the
// site brought in, and the last ranking needs the fight.
TEST_F(ServerPlay, RegisterLogInWalkTheSiteSpendPointsWinAFightAndClimbTheRanking) {
    // A rival who registered first holds rank 1 and is made weak.
    servertest::Client rival(srv.port());
    std::string rivalId = rival.signUp("rival", srv.prefix())["user"]["user_id"];

    users->regist("hero", "secret", srv.prefix() + "players/hero01.png", "I am hero");
    settle();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_GT(results[0]["s"].get<int>(), 0);
    users->regist("hero", "other", srv.prefix() + "players/hero01.png", "again");
    settle();
    EXPECT_LE(results.back()["s"].get<int>(), 0); // the name is taken

    users->login("hero", "wrong");
    settle();
    EXPECT_FALSE(users->me());
    users->login("hero", "secret");
    settle();
    // me, and foe further down, are kept to the end: later checks read points, cool-down and rank
    // through them, so the models have to update these objects in place.
    auto me = users->me();
    ASSERT_TRUE(me);
    EXPECT_EQ(me->name, "hero");
    EXPECT_EQ(me->site, "0,0");
    EXPECT_EQ(me->point, 4);
    EXPECT_EQ(me->rank, 2);
    EXPECT_EQ(mkit::ClockDriver::getInstance()->timestamp, srv.now() + 1);
    EXPECT_EQ(mygame::Setting::cd, srv.server().game().rules().cd);

    maps->getDataFromServer();
    settle();
    ASSERT_TRUE(maps->curMap());
    EXPECT_EQ(maps->curMap()->site(), "0,0");
    EXPECT_TRUE(maps->hasSite("0,0"));
    auto foe = users->getUserById(rivalId);
    ASSERT_TRUE(foe);
    EXPECT_EQ(foe->name, "rival");

    // Points: the client's sums agree with the server's.
    int ad = me->ad, hp = me->hp();
    // The first number is the total spent, 3 = 2 + 0 + 1 + 0. Of the 4 points 1 is left, ad gains
    // 2 and hp gains 10.
    users->addPoint({3, 2, 0, 1, 0});
    settle();
    EXPECT_EQ(panels->openWaiting(), 0);
    EXPECT_EQ(me->point, 1);
    EXPECT_EQ(me->ad, ad + 2);
    EXPECT_EQ(me->hp(), hp + 10);
    users->getTopRank();
    settle();
    std::shared_ptr<mygame::UserVo> mine;
    // Found by id, not by place; mine stays null if the ranking lacks the hero, and the assertion
    // stops the test before it is read.
    for (auto& u : users->topRankCache())
        if (u->user_id == me->user_id)
            mine = u;
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->ad, me->ad);
    EXPECT_EQ(mine->def, me->def);
    EXPECT_EQ(mine->point, me->point);

    // The fight: far stronger, rank 2 beats rank 1 and the two swap.
    srv.setUser(me->user_id, "ad", 5000);
    srv.setUser(me->user_id, "hp", 100000);
    srv.setUser(me->user_id, "dex", 1000);
    srv.setUser(rivalId, "hp", 1);
    srv.setUser(rivalId, "ad", 0);
    srv.setUser(rivalId, "ap", 0);
    fights->fight(foe);
    settle();
    ASSERT_TRUE(fights->fightVoCache) << panels->last();
    EXPECT_EQ(fights->fightVoCache->winner, me->user_id);
    EXPECT_FALSE(fights->fightVoCache->record.empty());
    EXPECT_GT(me->leftCd(), 0);
    // The test ends the movie itself instead of waiting for one to play; the new ranks, the
    // experience and the chat line are checked after this call.
    fights->fightMovieEnded();
    EXPECT_EQ(me->rank, 1);
    EXPECT_EQ(foe->rank, 2);
    EXPECT_GT(me->exp, 0);
    ASSERT_FALSE(chat.empty());
    EXPECT_NE(chat.back().find(" 成功! 获得经验值:"), std::string::npos);

    // A second challenge at once is refused by the client's own cool-down check.
    std::size_t shown = panels->count();
    fights->fight(foe);
    EXPECT_EQ(panels->count(), shown + 1);
    EXPECT_EQ(panels->last(), "提示/行动时间尚未冷却完毕...");

    // The server's ranking agrees.
    users->getTopRank();
    settle();
    ASSERT_GE(users->topRankCache().size(), 2u);
    EXPECT_EQ(users->topRankCache()[0]->user_id, me->user_id);
    EXPECT_EQ(users->topRankCache()[1]->user_id, rivalId);
    EXPECT_EQ(panels->openWaiting(), 0);
    // Two challenges but one event: the refused one must not announce a fight.
    EXPECT_EQ(std::count(events.begin(), events.end(), "fightComplete"), 1);
}
