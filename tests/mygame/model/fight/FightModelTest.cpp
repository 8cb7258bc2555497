// Challenges and their outcome against a scripted remote; lines to everybody go to a real TCP
// peer standing in for the chat server.
#include "engine/core/Loop.h"
#include "mygame/model/fight/event/FightDataEvent.h"
#include "mygame/model/user/event/UserDataEvent.h"
#include "tests/mygame/GameParts.h"
#include "tests/support/TcpTestRelay.h"

using namespace gametest;
using mygame::FightDataEvent;
using mygame::Setting;
using mygame::UserDataEvent;
using mygame::UserVo;

namespace {

struct Fights : ::testing::Test {
    paneltest::Services services; // a stage, the message panels' skin, the pop-up centre
    engine::Loop& loop = services.h.loop();
    Models m;
    std::shared_ptr<UserVo> me;

    void SetUp() override {
        loadTables();
        resetGameState();
        m.events.watch({UserDataEvent::USER_REMOVE, FightDataEvent::FIGHT_COMPLETE,
                        FightDataEvent::FIGHT_MOVIE_COMPLETE});
        m.users->login("hero", "pw");
        m.remote->answer(loginReply(userRecord("1", "hero", {{"level", 5}, {"rank", 9}})));
        me = m.users->me();
        m.events.events.clear();
    }
    void TearDown() override { resetGameState(); }
    std::shared_ptr<UserVo> known(const std::string& id, json extra) {
        auto u = std::make_shared<UserVo>();
        mkit::Mapper::fillVariables(*u, userRecord(id, "foe" + id, extra));
        m.users->addUser(u);
        return m.users->getUserById(id);
    }
    // A won or lost fight against the user, played to its end.
    void fightTo(const std::shared_ptr<UserVo>& foe, const std::string& winner, int exp,
                 int levelUp = 0) {
        me->cd = 0;
        foe->safeCd = 0;
        m.fights->fight(foe);
        json a = userRecord(me->user_id, me->name);
        json b = userRecord(foe->user_id, foe->name, {{"type", foe->type}});
        m.remote->answer(
            {{"s", 1},
             {"userA", a},
             {"userB", b},
             {"record",
              json::array(
                  {{{"hurtUser", foe->user_id}, {"damageAd", 3}, {"damageAp", 0}, {"type", 1}}})},
             {"winner", winner},
             {"exp", exp},
             {"levelUp", levelUp}});
        m.fights->fightMovieEnded();
    }
};

} // namespace

TEST_F(Fights, CoolDownAndProtectionAreRefusedBeforeAnyCall) {
    int now = mkit::ClockDriver::getInstance()->timestamp;
    auto foe = known("2", {{"safeCd", now + 42}});
    me->cd = now + 30;
    m.fights->fight(foe);
    EXPECT_EQ(m.panels->last(), "提示/行动时间尚未冷却完毕...");
    me->cd = now;
    m.fights->fight(foe);
    EXPECT_EQ(m.panels->last(), "提示/该玩家正处于保护时间中，剩余42秒。");
    EXPECT_EQ(m.remote->sent.size(), 1u); // the log-in only
    EXPECT_EQ(m.fights->fightTargetVoCache, foe);
}

TEST_F(Fights, RefusalsAreShownAndWrittenToTheChat) {
    auto foe = known("2", {});
    struct Row {
        json reply;
        std::string text;
        int safeCd; // the target's protection end afterwards: only a -4 sets it, to its value
    };
    for (const Row& row :
         {Row{{{"s", -4}, {"safeCd", 5000}}, "发起挑战失败，该玩家正处于保护时间中。", 5000},
          Row{{{"s", -3}, {"safeCd", 5000}}, "发起挑战失败，目标已离开地图。", 0},
          Row{{{"s", -2}}, "发起挑战失败，该NPC可能已经被其他玩家击倒。", 0},
          Row{{{"s", -101}, {"safeCd", 5000}}, "发起挑战失败，行动时间未冷却。", 0},
          Row{{{"s", -5}}, "发起挑战失败，-5", 0}}) {
        SCOPED_TRACE(row.text);
        foe->safeCd = 0;
        m.fights->fight(foe);
        EXPECT_EQ(m.panels->openWaiting(), 1);
        m.remote->answer(row.reply);
        EXPECT_EQ(m.panels->openWaiting(), 0);
        EXPECT_EQ(m.panels->last(), "提示/" + row.text);
        EXPECT_EQ(m.events.chat.back(), row.text);
        EXPECT_EQ(foe->safeCd, row.safeCd);
    }
    EXPECT_EQ(m.events.events, (std::vector<std::string>{"userRemove", "userRemove"}));
    EXPECT_FALSE(m.fights->fightVoCache);
    EXPECT_EQ(me->cd, 0);
}

TEST_F(Fights, BeatingABetterRankedPlayerSwapsRanksProtectsTheLoserAndTellsEverybody) {
    testsupport::TcpTestRelay chatServer(false);
    m.chat->setServer("127.0.0.1", chatServer.port());
    m.chat->startConnecting();
    // Connected on both ends: the relay has accepted and the client has heard its connect (a line
    // written before that is not sent).
    ASSERT_TRUE(loop.waitUntil([&] {
        return chatServer.open() == 1 && !m.events.chat.empty() &&
               m.events.chat.back() == mygame::ChatModel::CONNECTED;
    }));
    auto foe = known("2", {{"rank", 4}, {"level", 3}});
    Setting::safeCd = 60;
    m.fights->fight(foe);
    m.remote->answer({{"s", 1},
                      {"userA", userRecord("1", "hero")},
                      {"userB", userRecord("2", "foe2", {{"rank", 4}})},
                      {"record", json::array({{{"hurtUser", 2}, {"damageAd", 9}}})},
                      {"winner", 1},
                      {"exp", 15},
                      {"levelUp", 0}});
    int now = mkit::ClockDriver::getInstance()->timestamp;
    EXPECT_EQ(me->cd, now + Setting::cd);
    EXPECT_EQ(foe->safeCd, now + Setting::safeCd + 1);
    ASSERT_TRUE(m.fights->fightVoCache);
    EXPECT_EQ(m.fights->fightVoCache->userWin()->user_id, "1");
    EXPECT_NE(m.fights->fightVoCache->userWin(), me); // records of the result's own
    EXPECT_EQ(me->rank, 9);                           // nothing until the playback is closed

    m.fights->fightMovieEnded();
    EXPECT_EQ(me->rank, 4);
    EXPECT_EQ(foe->rank, 9);
    EXPECT_EQ(me->exp, 15);
    EXPECT_EQ(foe->safeCd, now + Setting::safeCd);
    EXPECT_EQ(m.events.chat.back(),
              ">>挑战 <font color='#FF4D4D'>玩家 foe2</font> 成功! 获得经验值:15");
    EXPECT_EQ(m.events.events, (std::vector<std::string>{"fightComplete", "fightMovieComplet"}));
    std::string line = "<b>hero 击败了 foe2 排名上升到了 4</b>";
    ASSERT_TRUE(loop.waitUntil([&] { return chatServer.received().size() >= line.size(); }));
    EXPECT_EQ(chatServer.received(), line);

    // Beaten by a better-ranked player who gains a level: the ranks do not move.
    auto other = known("3", {{"rank", 2}});
    fightTo(other, "3", 8, 1);
    EXPECT_EQ(me->rank, 4);
    EXPECT_EQ(other->level, 2);
    EXPECT_EQ(other->exp, 8);
    EXPECT_EQ(m.events.chat.back(), "<font color='#FF4D4D'>玩家 foe3</font> 好像变得更强了!");
    EXPECT_EQ(m.events.chat[m.events.chat.size() - 2],
              ">>挑战 <font color='#FF4D4D'>玩家 foe3</font> 失败...");
}

TEST_F(Fights, BeatenMonstersLeaveAndPayGoldOnlyWhenTheyWereNotWeaker) {
    int gold = me->mapPoint;
    auto equal = known("50", {{"type", "2"}, {"level", 5}});
    fightTo(equal, "1", 4);
    EXPECT_EQ(me->mapPoint, gold + Setting::fightWinEarn);
    EXPECT_FALSE(m.users->getUserById("50")); // gone from the registry for good
    ASSERT_GE(m.events.chat.size(), 2u);
    EXPECT_EQ(m.events.chat[m.events.chat.size() - 2],
              "<b><font color='#ffdd00'>击倒了高等级野怪，获得了 2 金币！</font></b>");
    EXPECT_EQ(m.events.chat.back(),
              ">>挑战 <font color='#FF4D4D'>NPC foe50</font> 成功! 获得经验值:4");

    me->level = 6;
    auto weaker = known("51", {{"type", "2"}, {"level", 5}});
    std::size_t lines = m.events.chat.size();
    fightTo(weaker, "1", 4);
    EXPECT_EQ(me->mapPoint, gold + Setting::fightWinEarn);
    EXPECT_EQ(m.events.chat.size(), lines + 1);
}

TEST_F(Fights, AWinnerThatMatchesNeitherFighterIsTheSecond) {
    mygame::FightVo f;
    f.importData({{"userA", userRecord("1", "a")},
                  {"userB", userRecord("2", "b")},
                  {"winner", "9"},
                  {"record", json::array()}});
    EXPECT_EQ(f.userWin()->user_id, "2");
    EXPECT_EQ(f.userLose()->user_id, "1");
}

// The turns reach the playback as records: the fighter hit by its id (a number as its digits),
// each damage within 0 and the hit fighter's full hit points, the type as a whole number. A turn
// naming neither fighter hits the second.
TEST_F(Fights, TurnsAreReadFromTheReplyIntoRecords) {
    mygame::FightVo f;
    f.importData(
        {{"userA", userRecord("1", "a", {{"hp", 50}})},
         {"userB", userRecord("2", "b", {{"hp", 40}})},
         {"winner", "1"},
         {"record", json::array({{{"hurtUser", 2}, {"damageAd", 9.7}, {"type", 2}},
                                 {{"hurtUser", "1"}, {"damageAd", "12"}, {"damageAp", 1e12}},
                                 {{"hurtUser", "77"}, {"damageAd", -3}, {"damageAp", "x"}},
                                 "no turn"})}});
    struct Row {
        std::string hurtUser;
        int ad, ap, type;
    } rows[] = {{"2", 9, 0, 2}, {"1", 12, 50, 0}, {"77", 0, 0, 0}, {"", 0, 0, 0}};
    ASSERT_EQ(f.record.size(), std::size(rows));
    for (std::size_t i = 0; i < f.record.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.record[i].hurtUser, rows[i].hurtUser);
        EXPECT_EQ(f.record[i].damageAd, rows[i].ad);
        EXPECT_EQ(f.record[i].damageAp, rows[i].ap);
        EXPECT_EQ(f.record[i].type, rows[i].type);
    }
}

// A turn whose fighter is a number no id can be (beyond 64 bits) is a reply the model cannot
// read: the call fails like one that never returned, and nothing is played or changed.
TEST_F(Fights, ATurnNamingAFighterOutOfRangeFailsTheReply) {
    auto foe = known("2", {});
    for (double id : {1e30, -1e19, 9.3e18}) {
        SCOPED_TRACE(id);
        me->cd = 0;
        m.fights->fight(foe);
        m.remote->answer({{"s", 1},
                          {"userA", userRecord("1", "hero")},
                          {"userB", userRecord("2", "foe2")},
                          {"record", json::array({{{"hurtUser", "2"}, {"damageAd", 1}},
                                                  {{"hurtUser", id}, {"damageAd", 1}}})},
                          {"winner", "1"},
                          {"exp", 5},
                          {"levelUp", 0}});
        EXPECT_EQ(m.panels->openWaiting(), 0);
        EXPECT_EQ(m.panels->last(), std::string("提示/") + mygame::PanelText::NETWORK_FAILED);
        EXPECT_FALSE(m.fights->fightVoCache);
        EXPECT_EQ(me->cd, 0);
    }
    EXPECT_TRUE(m.events.events.empty());
}

// What each turn gives the playback: the fighter hit (a turn naming neither hits the second), both
// numbers, whether the hit and the spell were critical (the spell from 1.8 times the attacker's
// spell attack on, the attacker being the one not hit), and the hit fighter's hit points counted
// down turn by turn, below 0 on a last hit that takes more than is left. The fighters' records
// stay as the reply gave them.
TEST_F(Fights, EachTurnSaysWhoIsHitTheNumbersTheCriticalsAndTheHitPointsLeft) {
    mygame::FightVo f;
    f.importData(
        {{"userA", userRecord("1", "a", {{"hp", 50}, {"ap", 10}})},
         {"userB", userRecord("2", "b", {{"hp", 40}, {"ap", 5}})},
         {"winner", "1"},
         {"record", json::array({
                        {{"hurtUser", 2}, {"damageAd", 9}, {"damageAp", 18}, {"type", 1}},
                        {{"hurtUser", "1"}, {"damageAd", 12}, {"damageAp", 8}, {"type", 2}},
                        {{"hurtUser", "2"}, {"damageAd", 5}, {"damageAp", 17}, {"type", 1}},
                        {{"hurtUser", "77"}, {"damageAd", 0}, {"damageAp", 9}, {"type", 3}},
                        {{"hurtUser", 1}, {"damageAd", 0}, {"damageAp", 9}, {"type", 1}},
                    })}});
    struct Row {
        bool hitsA;
        int ad, ap;
        bool hitCritical, spellCritical;
        int hpLeft, hpMax;
    } rows[] = {
        {false, 9, 18, false, true, 13, 40}, // exactly 1.8 times a's 10
        {true, 12, 8, true, false, 30, 50},  // below 1.8 times b's 5
        {false, 5, 17, false, false, -9, 40},
        {false, 0, 9, true, false, -18, 40}, // neither fighter named: b is hit
        {true, 0, 9, false, true, 21, 50},   // 9 is at least 1.8 times b's 5
    };
    ASSERT_EQ(f.record.size(), std::size(rows));
    for (std::size_t i = 0; i < f.record.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& t = f.record[i];
        EXPECT_EQ(t.hitsA, rows[i].hitsA);
        EXPECT_EQ(t.damageAd, rows[i].ad);
        EXPECT_EQ(t.damageAp, rows[i].ap);
        EXPECT_EQ(t.physicalCritical(), rows[i].hitCritical);
        EXPECT_EQ(t.spellCritical, rows[i].spellCritical);
        EXPECT_EQ(t.hpLeft, rows[i].hpLeft);
        EXPECT_EQ(t.hpMax, rows[i].hpMax);
    }
    EXPECT_EQ(f.userA->hpCur, 50);
    EXPECT_EQ(f.userB->hpCur, 40);
}
