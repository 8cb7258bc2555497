// Sites, the site store, site contents and map creation against a scripted remote.
#include "engine/core/Loop.h"
#include "mygame/model/map/MapBgmMapper.h"
#include "mygame/model/map/event/MapDataEvent.h"
#include "mygame/model/user/event/UserDataEvent.h"
#include "tests/mygame/GameParts.h"

using namespace gametest;
using mygame::MapBgmMapper;
using mygame::MapDataEvent;
using mygame::MapVo;

namespace {

// Members are built in declaration order, and the loop reference is taken from services.h, so
// services has to stay above it. Setting values are static and one test below writes
// mapCreateCost, which is why the game state is reset both before and after a test.
struct Maps : ::testing::Test {
    paneltest::Services services; // a stage, the message panels' skin, the pop-up centre
    engine::Loop& loop = services.h.loop();
    Models m;
    void SetUp() override {
        resetGameState();
        // The names watched here land in m.events.events in the order they are raised, and the
        // tests compare that list.
        m.events.watch({MapDataEvent::MAP_STATUS_CHANGE, MapDataEvent::MAP_UPDATE,
                        mygame::UserDataEvent::USER_UPDATA});
    }
    void TearDown() override { resetGameState(); }
};

} // namespace

TEST(MapVo, SiteTextsNeighboursAndMusic) {
    MapVo v;
    v.setSite("5,7");
    EXPECT_EQ(v.x, 5);
    EXPECT_EQ(v.y, 7);
    v.setSite("3,-1");
    // Up lowers y and down raises it: from 3,-1 up gives -1 - 1 = -2 and down gives 0.
    EXPECT_EQ((std::vector<std::string>{v.upSite(), v.rightSite(), v.downSite(), v.leftSite()}),
              (std::vector<std::string>{"3,-2", "4,-1", "3,0", "2,-1"}));
    v.setSite("4");
    // y was -1 from the site before, so a missing part writes zero rather than leaving the old
    // value.
    EXPECT_EQ(v.y, 0); // no second part
    EXPECT_EQ(v.width, mygame::Setting::mapMinWidth);
    EXPECT_EQ(MapBgmMapper::getNameByType("2"), "sound_bgm2");
    // The type is matched as exact text: "1 " with its trailing space falls back to the default
    // track like an unknown type.
    for (const char* other : {"0", "", "9", "1 "})
        EXPECT_EQ(MapBgmMapper::getNameByType(other), "sound_bgm0") << other;
}

TEST_F(Maps, ASiteContentUpdatesTheStoredMapAndBecomesTheCurrentOne) {
    auto stored = std::make_shared<MapVo>();
    stored->setSite("0,0");
    stored->name = "Old";
    stored->info = "kept";
    m.maps->addMap(stored);
    // Storing a map can raise events too, so the list is emptied to leave just those of the reply.
    m.events.events.clear();

    m.maps->getDataFromServer();
    EXPECT_EQ(m.remote->sent.at(0).path, "map/get");
    m.remote->answer(
        {{"userList", json::array({userRecord("1", "a"), userRecord("2", "b", {{"type", 2}})})},
         {"map", {{"map_id", 4}, {"name", "New"}, {"site", "0,0"}, {"img", "m.png"}}}});
    EXPECT_EQ(m.events.events, (std::vector<std::string>{"mapStatusChange", "mapUpdate"}));
    auto cur = m.maps->curMap();
    ASSERT_TRUE(cur);
    // The current map is a new object, while the stored one is updated in place: it takes the new
    // name and keeps its info, which the reply does not carry.
    EXPECT_NE(cur, stored);
    EXPECT_EQ(m.maps->getMap("0,0"), stored);
    EXPECT_EQ(stored->name, "New");
    EXPECT_EQ(stored->info, "kept");
    EXPECT_EQ(cur->map_id, "4");
    ASSERT_EQ(cur->userList->size(), 2u);
    EXPECT_EQ(cur->userList->at(1)->type, "2");
    // The user list shares its objects with the registry, so a later change to a user shows in
    // both.
    EXPECT_EQ(m.users->getUserById("2"), cur->userList->at(1));
}

TEST_F(Maps, ARefreshStoresEverySiteItNames) {
    m.maps->refreshMap();
    m.remote->answer({{"userList", json::array()},
                      {"maps", json::array({{{"name", "A"}, {"site", "0,0"}},
                                            {{"name", "B"}, {"site", "0,1"}}})},
                      {"map", {{"name", "A"}, {"site", "0,0"}}}});
    // Site 0,0 comes both in the list and as the current map but counts once, giving two.
    EXPECT_EQ(m.maps->getMapNum(), 2u);
    EXPECT_TRUE(m.maps->hasSite("0,1"));
    EXPECT_EQ(m.events.events.back(), "mapUpdate");
    EXPECT_TRUE(m.maps->curMap()->userList->empty());
}

TEST_F(Maps, CreatingAMapCostsGoldStoresTheSiteAndWritesTheYellowLine) {
    m.users->login("hero", "pw");
    m.remote->answer(loginReply(userRecord("7", "hero", {{"mapPoint", 12}}),
                                json::array({{{"name", "A"}, {"site", "0,0"}}})));
    mygame::Setting::mapCreateCost = 5;
    auto vo = std::make_shared<MapVo>();
    vo->name = "Lake";
    vo->setSite("0,1");
    vo->info = "wet";
    vo->img = "http://127.0.0.1:8080/pics/maps/lake.png";
    vo->bgm = "3";
    m.maps->createMapVoCache = vo;
    m.maps->createMap(vo);
    EXPECT_EQ(
        m.remote->sent.back().data,
        (json{{"name", "Lake"}, {"site", "0,1"}, {"info", "wet"}, {"img", vo->img}, {"bgm", "3"}}));
    EXPECT_EQ(m.users->me()->mapPoint, 12); // nothing before the reply
    m.remote->answer({{"s", 1}});
    EXPECT_EQ(m.users->me()->mapPoint, 7);
    // The reply holds just the success flag, so the stored map is the caller's own object. The
    // cost is taken at the same moment: 12 - 5 = 7.
    EXPECT_EQ(m.maps->getMap("0,1"), vo);
    EXPECT_EQ(m.maps->getMapNum(), 2u);
    ASSERT_FALSE(m.events.chat.empty());
    EXPECT_EQ(m.events.chat.back(), "<b><font color='#ffff00'>创建了新地图 Lake(0,1)</font></b>");
}
