// The player model's rules against a scripted remote: the log-in reply, the registry's merge,
// points, levels and their cap, walking, moving to a site and the ranking.
#include "engine/core/Loop.h"
#include "engine/util/Md5.h"
#include "mygame/model/map/event/MapDataEvent.h"
#include "mygame/model/user/event/UserDataEvent.h"
#include "tests/mygame/GameParts.h"

using namespace gametest;
using mygame::Setting;
using mygame::UserDataEvent;
using mygame::UserVo;

namespace {

// The tables are loaded before a test because levels and experience are looked up in them. Login
// replies overwrite the static settings and the clock, so the state is reset on both sides of a
// test.
struct Users : ::testing::Test {
    paneltest::Services services; // a stage, the message panels' skin, the pop-up centre
    engine::Loop& loop = services.h.loop();
    Models m;

    void SetUp() override {
        loadTables();
        resetGameState();
        m.events.watch({UserDataEvent::LOGIN_COMPLETE, UserDataEvent::USER_UPDATA,
                        UserDataEvent::TOP_RANK_UPDATE, mygame::MapDataEvent::MAP_STATUS_CHANGE,
                        mygame::MapDataEvent::MAP_UPDATE});
    }
    void TearDown() override { resetGameState(); }
    // Logs in as user 7 and returns the registered player. The scripted answer is handled before
    // answer() returns, so me() is already set. Fields in extra replace those of the standard
    // record, and a null extra leaves it as it is.
    std::shared_ptr<UserVo> logIn(json extra = {}) {
        m.users->login("hero", "pw");
        m.remote->answer(loginReply(userRecord("7", "hero", extra)));
        return m.users->me();
    }
};

} // namespace

TEST_F(Users, ALoginReplySetsTheGameSettingsTheClockTheSitesAndThePlayer) {
    m.users->login("hero", "secret");
    ASSERT_EQ(m.remote->sent.at(0).path, "user/login");
    // The plain password does not leave the model; its MD5 digest is sent.
    EXPECT_EQ(m.remote->sent[0].data["password"], engine::md5Hex("secret"));
    json maps = json::array({{{"name", "A"}, {"site", "0,0"}, {"info", "a"}, {"img", "x"}},
                             {{"name", "B"}, {"site", "1,0"}, {"info", "b"}},
                             {{"name", "C"}, {"site", "0,-1"}, {"info", "c"}}});
    // Members of the wrong type: converted where they can be, otherwise as if missing.
    m.remote->answer(loginReply(
        userRecord("7", "hero",
                   {{"user_id", 7}, {"exp", "12"}, {"rank", "first"}, {"level", json::array({3})}}),
        maps));

    EXPECT_EQ(Setting::cd, 30);
    EXPECT_EQ(Setting::safeCd, 40);
    EXPECT_EQ(Setting::levelUpPoint, 5);
    EXPECT_EQ(Setting::mapCreateCost, 7);
    EXPECT_EQ(Setting::fightWinEarn, 2);
    EXPECT_EQ(mkit::ClockDriver::getInstance()->timestamp, 1001); // the server's time + 1
    // Three sites announced before the log-in is.
    EXPECT_EQ(m.events.events, (std::vector<std::string>{"mapStatusChange", "mapStatusChange",
                                                         "mapStatusChange", "loginComplete"}));
    EXPECT_EQ(m.maps->getMapNum(), 3u);
    EXPECT_TRUE(m.maps->getMap("1,0")->img.empty()); // summaries carry name, site and info only
    auto me = m.users->me();
    ASSERT_TRUE(me);
    EXPECT_EQ(me, m.users->getUserById("7")); // the number 7 is held as "7"
    EXPECT_EQ(me->exp, 12);                   // a number sent as text
    // Text that holds no number and an array both end as 0, whereas "12" above was converted.
    EXPECT_EQ(me->rank, 0);
    EXPECT_EQ(me->level, 0);
    // x and y are parsed from the record's position text, "10,20".
    EXPECT_EQ(me->x, 10);
    EXPECT_EQ(me->y, 20);
    EXPECT_EQ(me->hpMax, 100);
    // The colour packs three channels of eight bits, and the shifts 16, 8 and 0 bring them down
    // one at a time. The range from 121 to 222 keeps a random colour away from both black and
    // white.
    for (int shift : {16, 8, 0}) {
        int channel = (me->fontColor >> shift) & 0xff;
        EXPECT_GE(channel, 121);
        EXPECT_LE(channel, 222);
    }
}

TEST_F(Users, ARefusedLoginChangesNothingAndIsStillAnnounced) {
    m.users->login("hero", "wrong");
    m.remote->answer({{"s", 0}, {"cd", 99}});
    // The flag is checked before the settings are read: the 99 in the refused reply is ignored and
    // the cool-down stays at 60.
    EXPECT_EQ(Setting::cd, 60);
    EXPECT_FALSE(m.users->me());
    EXPECT_TRUE(m.users->userDic().empty());
    EXPECT_EQ(m.events.events, std::vector<std::string>{"loginComplete"});
}

TEST_F(Users, TheRegistryMergesKnownUsersKeepingTheirColourPositionTextAndHp) {
    auto first = std::make_shared<UserVo>();
    mkit::Mapper::fillVariables(*first, userRecord("3", "orc", {{"mapPoint", 9}}));
    m.users->addUser(first);
    EXPECT_TRUE(m.events.events.empty()); // a new user is stored silently
    int colour = first->fontColor;

    // This second record for user 3 mixes the cases of a merge: an empty name, a new position, a
    // lower hp and no mapPoint at all.
    json again = userRecord("3", "", {{"position", "40,50"}, {"hp", 80}});
    again.erase("mapPoint");
    auto second = std::make_shared<UserVo>();
    mkit::Mapper::fillVariables(*second, again);
    m.users->addUser(second);

    // The registry keeps its first object, so references held elsewhere stay valid. The newcomer
    // is merged into it and is handed the known colour in return.
    EXPECT_EQ(m.users->getUserById("3"), first);
    EXPECT_EQ(second->fontColor, colour);
    EXPECT_EQ(first->name, "orc"); // an empty text does not overwrite
    EXPECT_EQ(first->mapPoint, 0); // a missing number does
    // The position text and the coordinates part here: the text stays at 10,20 while x and y
    // follow the new record to 40,50. Likewise hp() stays at 100 although hpMax takes the 80, so
    // code reading these after a merge cannot assume that they agree.
    EXPECT_EQ(first->position(), "10,20");
    EXPECT_EQ(first->x, 40);
    EXPECT_EQ(first->y, 50);
    EXPECT_EQ(first->hp(), 100);
    EXPECT_EQ(first->hpMax, 80);
    EXPECT_EQ(m.events.events, std::vector<std::string>{"userUpdata"});
    EXPECT_EQ(m.users->getUsersBySite("0,0").size(), 1u);
}

TEST_F(Users, PointsAndLevelsFollowThePointTableAndStopAtTheLevelCap) {
    auto me = logIn({{"point", 5}, {"level", 1}, {"exp", 70}});
    // The five numbers are the points used, then ad, ap, def and dex, as the sent data below
    // shows. The first is the sum of the others: 2 + 1 = 3.
    m.users->addPoint({3, 0, 0, 2, 1});
    EXPECT_EQ(m.panels->openWaiting(), 1);
    ASSERT_EQ(m.remote->sent.back().data,
              (json{{"usedPoint", 3}, {"ad", 0}, {"ap", 0}, {"def", 2}, {"dex", 1}}));
    m.remote->answer({{"s", 1}});
    EXPECT_EQ(m.panels->openWaiting(), 0);
    // Points are spent when the server agrees: 5 - 3 = 2. The three hp values rise together to
    // 123, so the added points also heal the player to the new maximum.
    EXPECT_EQ(me->point, 2);
    EXPECT_EQ(me->def, 7);
    EXPECT_EQ(me->dex, 6);
    EXPECT_EQ(me->hp(), 123);
    EXPECT_EQ(me->hpMax, 123);
    EXPECT_EQ(me->hpCur, 123);

    m.users->addPoint({1, 1, 0, 0, 0});
    m.remote->answer({{"s", 0}});
    // The last panel is read as title and content joined by a slash.
    EXPECT_EQ(m.panels->last(), "出错/加点失败！");
    EXPECT_EQ(m.panels->openWaiting(), 0);
    // A refusal leaves ad at 5, and the points stay unspent, which the sum after the level-up
    // confirms.
    EXPECT_EQ(me->ad, 5);

    // Level 1 needs 50 (the shipped table); 70 experience leaves 20.
    ASSERT_EQ(me->expLevelUp(), 50);
    m.users->levelUp(); // refused by the server: no level, no sound
    ASSERT_EQ(m.remote->sent.back().path, "user/levelUp");
    m.remote->answer({{"s", 0}});
    EXPECT_EQ(m.panels->last(), "出错/升级失败！");
    EXPECT_EQ(m.panels->openWaiting(), 0);
    EXPECT_EQ(me->level, 1);
    EXPECT_EQ(me->exp, 70);
    EXPECT_EQ(services.played["sound_levelUp"], 0);
    // The same request is now granted. The level's price is taken from the experience, 70 - 50 =
    // 20, and the new points are added to the 2 left over from before.
    m.users->levelUp();
    ASSERT_EQ(m.remote->sent.back().path, "user/levelUp");
    m.remote->answer({{"s", 1}});
    EXPECT_EQ(services.played, (std::map<std::string, int>{{"sound_levelUp", 1}}));
    EXPECT_EQ(me->exp, 20);
    EXPECT_EQ(me->level, 2);
    EXPECT_EQ(me->ad, 6);
    EXPECT_EQ(me->hp(), 133);
    EXPECT_EQ(me->point, 2 + Setting::levelUpPoint);
    EXPECT_EQ(m.panels->openWaiting(), 0);

    // The model compares experience with the table before it sends, so the number of sent calls
    // must not change from here on.
    std::size_t calls = m.remote->sent.size();
    m.users->levelUp(); // 20 of 120: nothing happens
    EXPECT_EQ(m.remote->sent.size(), calls);

    me->level = 30; // the table has no row for it
    m.users->levelUp();
    // The missing table row is what marks the cap. It is noticed before any request goes out, and
    // the player is told.
    EXPECT_EQ(m.panels->last(), "啊咧/已达等级上限了...");
    EXPECT_EQ(m.remote->sent.size(), calls);
}

TEST_F(Users, WalkingSendsTheBottomCentreAndMovingWaitsForTheCoolDown) {
    auto me = logIn();
    m.users->movePosition(400, 300);
    // The clicked point is where the feet go, while the stored position is the figure's top left
    // corner: 400 - 130 = 270 and 300 - 260 = 40.
    EXPECT_EQ(m.remote->sent.back().data["position"], "270,40");
    m.remote->answer({{"s", 1}});
    // Unlike the site further down, the position changes on a granted reply, so a refused walk
    // needs nothing undone.
    EXPECT_EQ(me->position(), "270,40");
    EXPECT_EQ(me->x, 270);
    m.users->movePosition(0, 0);
    m.remote->answer({{"s", 0}});
    EXPECT_EQ(m.panels->last(), "提示/移动失败!");
    EXPECT_EQ(me->position(), "270,40");

    m.users->moveSite("1,0");
    EXPECT_EQ(me->site, "1,0"); // at once
    // The content of the new site travels inside the move's reply, in the form a map request gets.
    // It is passed on to the map model, so no second call is needed to show the site and its
    // users.
    json content = {{"userList", json::array({userRecord("8", "elf", {{"site", "1,0"}}),
                                              userRecord("9", "orc", {{"site", "1,0"}})})},
                    {"map", {{"name", "East"}, {"site", "1,0"}, {"bgm", "2"}}}};
    m.remote->answer({{"s", 1}, {"map", content}});
    EXPECT_EQ(m.panels->openWaiting(), 0);
    // The player's cd is a point in time, not a duration: the clock at the reply plus the length
    // set by the server.
    EXPECT_EQ(me->cd, mkit::ClockDriver::getInstance()->timestamp + Setting::cd);
    EXPECT_EQ(m.maps->curMap()->name, "East");
    EXPECT_EQ(m.maps->curMap()->userList->size(), 2u);
    EXPECT_TRUE(m.users->getUserById("8"));

    // Twelve before the end of the cool-down the move is refused locally, without a call.
    mkit::ClockDriver::getInstance()->timestamp = me->cd - 12;
    std::size_t calls = m.remote->sent.size();
    m.users->moveSite("2,0");
    EXPECT_EQ(m.panels->last(), "提示/行动时间尚未冷却完毕...");
    EXPECT_EQ(m.remote->sent.size(), calls);

    // A refused move leaves the player where the server says he is.
    mkit::ClockDriver::getInstance()->timestamp = me->cd;
    // A clock equal to cd already counts as cooled down, so this call is sent. The site changes to
    // 2,0 at once and must be put back to 1,0 on the refusal.
    m.users->moveSite("2,0");
    m.remote->answer({{"s", 0}});
    EXPECT_EQ(me->site, "1,0");
    EXPECT_EQ(m.panels->openWaiting(), 0);
}

TEST_F(Users, TheRankingIsReplacedByEachReplyAndStaysOutOfTheRegistry) {
    logIn();
    m.users->getTopRank();
    m.remote->answer({{"s", 1},
                      {"users", json::array({userRecord("9", "top", {{"rank", 1}}),
                                             userRecord("7", "hero", {{"rank", 2}})})}});
    ASSERT_EQ(m.users->topRankCache().size(), 2u);
    EXPECT_EQ(m.users->topRankCache()[0]->name, "top");
    // Ranked players are not registered, and the entry for user 7 is an object apart from the
    // player himself. A ranking record therefore cannot overwrite live data.
    EXPECT_FALSE(m.users->getUserById("9"));
    EXPECT_NE(m.users->topRankCache()[1], m.users->me());
    m.events.events.clear();
    m.users->getTopRank();
    // A granted reply without a list still empties the old ranking.
    m.remote->answer({{"s", 1}});
    EXPECT_TRUE(m.users->topRankCache().empty());
    EXPECT_TRUE(m.events.events.empty()); // no list, no announcement
}

TEST_F(Users, TheSelfDescriptionIsTheOneOfItsOwnCall) {
    auto me = logIn();
    // Both calls are open before either is answered, and the answers go to the older one first. A
    // text kept in one shared field would make the first reply store "second"; each call has to
    // hold its own.
    m.users->updateInfo("first");
    m.users->updateInfo("second");
    m.remote->answer({{"s", 1}});
    EXPECT_EQ(me->info, "first");
    EXPECT_EQ(m.panels->last(), "提示/更新完毕!");
    m.remote->answer({{"s", 0}});
    EXPECT_EQ(me->info, "first");
    EXPECT_EQ(m.panels->last(), "提示/更新失败!");
}
