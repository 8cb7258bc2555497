// The rules without HTTP: the fight computation, the balance it gives, the static tables as
// shipped, the checks of client input and the reply writing.
#include "server_fixture.h"

#include "game/checks.h"
#include "game/fight.h"
#include "game/monsters.h"
#include "game/reply_json.h"
#include "game/reply_writer.h"
#include "game/static_tables.h"
#include "mynet/controller/ReplyDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace servertest;
using server::Fighter;

namespace {

// Binary mode keeps the CR LF pairs and the byte-order mark as they are. A file that cannot be
// opened gives an empty text, which the callers' checks then refuse.
std::string readAsset(const std::string& name) {
    std::ifstream in(sourceDir() / "assets" / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Takes the numbers from the server's own applyMonsterStats(), so the fight tests follow the
// balance really in use.
Fighter monsterFighter(int level) {
    server::UserRow m;
    server::applyMonsterStats(m, level);
    return Fighter{"m", m.ad, m.ap, m.def, m.dex, m.hp};
}

// A fresh player with the starting points put on attack.
Fighter freshPlayer() {
    server::Rules r;
    return Fighter{"p", r.startAd + r.startPoint, r.startAp, r.startDef, r.startDex, r.startHp};
}

// The share of fights that `a` wins as challenger, each of at most 60 turns. The fixed seed makes
// the rate the same on each run, so the limits in the tests do not fail by chance.
double winRate(const Fighter& a, const Fighter& b, int fights) {
    std::mt19937_64 rng(7);
    int wins = 0;
    for (int i = 0; i < fights; ++i)
        wins += server::runFight(a, b, 60, rng).challengerWins;
    return static_cast<double>(wins) / fights;
}

} // namespace

TEST(Fight, TurnsAlternateAndTheLoserIsBeaten) {
    std::mt19937_64 rng(1);
    Fighter a{"1", 14, 8, 5, 5, 100};
    int surges = 0, crits = 0, turns = 0;
    for (int i = 0; i < 300; ++i) {
        Fighter b = monsterFighter(1 + i % 5);
        // The ids must differ, because a turn names only the one who was hurt; the attacker is
        // worked out from that.
        b.id = std::string(1, '2');
        auto out = server::runFight(a, b, 60, rng);
        ASSERT_FALSE(out.turns.empty());
        // The faster fighter opens (the target on a tie); then they take turns.
        std::string first = a.dex > b.dex ? "2" : "1";
        long hurtA = 0, hurtB = 0;
        for (size_t t = 0; t < out.turns.size(); ++t) {
            const auto& turn = out.turns[t];
            // `first` is the id hurt in the opening turn, not the one who strikes. If the monster
            // opens, it is "1": turn 0 compares true with false and expects "1", turn 1 compares
            // false with false and expects "2".
            EXPECT_EQ(turn.hurtUser, (t % 2 == 0) == (first == "2") ? "2" : "1");
            const Fighter& attacker = turn.hurtUser == "1" ? b : a;
            EXPECT_GE(turn.damageAd, 1);
            EXPECT_TRUE(turn.type == 1 || turn.type == 2);
            crits += turn.type == 2;
            // A spell either stays below 1.8 times ap or surges to it exactly (rounded up).
            bool surge = turn.damageAp >= 1.8 * attacker.ap;
            if (surge) {
                EXPECT_EQ(turn.damageAp, static_cast<int>(std::ceil(1.8 * attacker.ap)));
            }
            surges += surge;
            (turn.hurtUser == "1" ? hurtA : hurtB) += turn.damageAd + turn.damageAp;
            ++turns;
        }
        // A fight of exactly 60 turns may have ended by the limit or by a knock-out in the last
        // turn, so only shorter ones are certain to be knock-outs.
        if (out.turns.size() < 60) {
            // Ended by a knock-out: the loser took all its hit points, the winner did not.
            EXPECT_GE(out.challengerWins ? hurtB : hurtA, out.challengerWins ? b.hp : a.hp);
            EXPECT_LT(out.challengerWins ? hurtA : hurtB, out.challengerWins ? a.hp : b.hp);
            // The blow that ends the fight is the last one recorded, so it hurts the loser.
            EXPECT_EQ(out.turns.back().hurtUser, out.challengerWins ? "2" : "1");
        }
    }
    EXPECT_GT(crits, 0);
    // Surges are random, so their number may be off by half of what the chance predicts, either
    // way.
    EXPECT_GT(surges, turns * server::kSurgeChance * 0.5);
    EXPECT_LT(surges, turns * server::kSurgeChance * 1.5);
}

TEST(Fight, ACriticalHitDoublesThePhysicalDamage) {
    // With a huge dexterity the crit chance is at its cap; crits land near twice the normal hits.
    std::mt19937_64 rng(3);
    // If the fight runs to its 400 turns, `a` strikes 200 times, and at a crit chance of 0.4 about
    // 80 of those are critical, well above the 20 needed for an average. The many hit points keep
    // the fight from ending early.
    Fighter a{"1", 100, 0, 0, 100000, 100000};
    Fighter b{"2", 0, 0, 0, 0, 1000000};
    auto out = server::runFight(a, b, 400, rng);
    double normal = 0, crit = 0;
    int nn = 0, nc = 0;
    for (const auto& t : out.turns)
        if (t.hurtUser == "2") {
            (t.type == 2 ? crit : normal) += t.damageAd;
            (t.type == 2 ? nc : nn) += 1;
            // With an ap of 0 there is no spell damage.
            EXPECT_EQ(t.damageAp, 0);
        }
    ASSERT_GT(nc, 20);
    ASSERT_GT(nn, 20);
    // The averages are compared, not single hits: if a normal hit averages 100, a critical one
    // must average between 185 and 215.
    EXPECT_NEAR(crit / nc, 2 * normal / nn, 0.15 * normal / nn);
    EXPECT_DOUBLE_EQ(server::critChance(100000), 0.4);
}

TEST(Fight, ABoundedFightIsDecidedOnHitPointsLeft) {
    std::mt19937_64 rng(5);
    // Against a defence of 1000 these weak attacks cannot use up a million hit points, so the
    // limit ends the fight. It counts single turns: 10 of them are five blows from each side.
    Fighter a{"1", 1, 0, 1000, 0, 1000000};
    Fighter b{"2", 2, 0, 1000, 0, 1000000};
    auto out = server::runFight(a, b, 10, rng);
    EXPECT_EQ(out.turns.size(), 10u);
    EXPECT_FALSE(out.challengerWins); // the same share of hit points left: the target holds
}

TEST(Fight, BalanceOfMonstersAgainstPlayers) {
    // A fresh player who put his points on attack beats the weakest monster most of the time; at
    // any level, a player who split his points between attack and defence wins most fights
    // against a monster of his level, and few against one two levels higher while young.
    EXPECT_GT(winRate(freshPlayer(), monsterFighter(1), 2000), 0.65);
    EXPECT_LT(winRate(freshPlayer(), monsterFighter(3), 2000), 0.5);
    server::Rules r;
    auto balanced = [&](int level) {
        // All points received up to this level, halved; an odd one is dropped. Half goes on attack
        // and half on defence.
        int half = (r.startPoint + r.levelUpPoint * (level - 1)) / 2;
        // Each level adds 1 to the four values and 10 hit points, and each defence point another
        // 10 hit points, as the "levelup" and "def" rows of the point table say. A change there
        // has to be repeated here.
        return Fighter{"p",
                       r.startAd + level - 1 + half,
                       r.startAp + level - 1,
                       r.startDef + level - 1 + half,
                       r.startDex + level - 1,
                       r.startHp + 10 * (level - 1) + 10 * half};
    };
    for (int level : {1, 5, 10, 20, 29}) {
        // The upper limit matters as well: a monster of the player's own level has to win now and
        // then.
        double rate = winRate(balanced(level), monsterFighter(level), 2000);
        EXPECT_GT(rate, 0.6) << level;
        EXPECT_LT(rate, 0.99) << level;
    }
    EXPECT_LT(winRate(balanced(5), monsterFighter(7), 2000), 0.2);
    // Equal levels give 50, while a gap of 19 levels still gives 1 and not 0.
    EXPECT_EQ(server::fightExp(5, 5), 50);
    EXPECT_EQ(server::fightExp(20, 1), 1);
}

TEST(Monsters, LevelsGrowWithDistanceAndKindsWithLevel) {
    // The first three values fit 1 + 2 * (|x| + |y|) + the third argument: for (-2, 3, 1) that is
    // 1 + 10 + 1 = 12. Far out the level stops at 29, one below the 30 passed in.
    EXPECT_EQ(server::monsterLevel(0, 0, 0, 30), 1);
    EXPECT_EQ(server::monsterLevel(1, 0, 0, 30), 3);
    EXPECT_EQ(server::monsterLevel(-2, 3, 1, 30), 12);
    EXPECT_EQ(server::monsterLevel(100, 100, 2, 30), 29);
    EXPECT_STREQ(server::monsterKindForLevel(1).key, "slime");
    EXPECT_STREQ(server::monsterKindForLevel(3).key, "bat");
    EXPECT_STREQ(server::monsterKindForLevel(29).key, "dragon");
    server::UserRow m = server::makeMonster(0, -1, 2, 30);
    EXPECT_EQ(m.type, "2");
    EXPECT_EQ(m.img, std::string("monsters/") + m.monsterType + ".png");
    // In other words, posX is at most 540 and posY at most 340.
    EXPECT_LE(m.posX + 260, 800);
    EXPECT_LE(m.posY + 260, 600);
}

TEST(StaticTables, TheShippedFilesAreWhatTheClientReads) {
    for (const char* name : {"level_static_table.csv", "point_static_table.csv"}) {
        std::string text = readAsset(name);
        ASSERT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u) << name << " starts with a byte-order mark";
        // Each LF needs a CR before it. The test for i > 0 comes first so that an LF at the very
        // start fails the check instead of reading before the text.
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') {
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << name << " CR LF";
            }
    }
    // Compared byte for byte, so a change to the shipped point table must be made here too. The
    // second line describes the columns and is not data.
    EXPECT_EQ(readAsset("point_static_table.csv"),
              "\xEF\xBB\xBFtype,ad,ap,def,dex,hp\r\n"
              "加点类型,物攻加成,法攻加成,物防加成,敏捷加成,生命加成\r\n"
              "ad,1,0,0,0,0\r\nap,0,1,0,0,0\r\ndef,0,0,1,0,10\r\ndex,0,0,0,1,3\r\n"
              "levelup,1,1,1,1,10\r\n");
    auto t = server::StaticTables::load(sourceDir() / "assets");
    // Starting from 0 makes level 1 cost something too; from there each level must cost more than
    // the one before. Level 30 is the cap and has nothing to leave for, hence the 0 below.
    int last = 0;
    for (int level = 1; level <= 29; ++level) {
        EXPECT_GT(t.expToLeave(level), last) << level;
        last = t.expToLeave(level);
    }
    EXPECT_EQ(t.expToLeave(30), 0);
    EXPECT_EQ(t.levelCap(), 30);
    EXPECT_EQ(t.point("def").hp, 10);
    EXPECT_EQ(t.point("levelup").ad, 1);
}

TEST(StaticTables, FaultyFilesAreReportedByName) {
    // The same kind of table is refused with bare LF line ends and read with bare CR ones. The row
    // after the header is a description, so "1 desc" must not turn up as a key.
    EXPECT_THROW(server::StaticTables::parse("level,exp\n等级,经验\n1,50\n", "x.csv"),
                 server::TableError);
    auto rows = server::StaticTables::parse("level,exp\r1 desc,e\r3,70\r", "y.csv");
    EXPECT_EQ(rows.at("3").at("exp"), "70");
    EXPECT_EQ(rows.count("1 desc"), 0u);
    TempDir dir;
    // Level 2 is missing and "abc" is no number. The point table next to it is the shipped one, so
    // the error can only be about this file.
    writeFile(dir.path / "level_static_table.csv", "level,exp\r\nd,d\r\n1,50\r\n3,abc\r\n");
    writeFile(dir.path / "point_static_table.csv", readAsset("point_static_table.csv"));
    try {
        server::StaticTables::load(dir.path);
        FAIL() << "a bad table must be refused";
    } catch (const server::TableError& e) {
        EXPECT_NE(std::string(e.what()).find("level_static_table.csv"), std::string::npos);
    }
}

TEST(Checks, TheXYForm) {
    struct Case {
        const char* text;
        bool ok;
        int x, y;
    };
    // The refused spellings include those that would give a point a second name, as "01,2" would
    // for "1,2". The limit of 500 passed below rules out 501.
    const Case cases[] = {
        {"0,0", true, 0, 0},    {"3,-1", true, 3, -1},  {"-12,40", true, -12, 40},
        {"1, 2", false, 0, 0},  {"+1,2", false, 0, 0},  {"01,2", false, 0, 0},
        {"-0,2", false, 0, 0},  {"1,2,3", false, 0, 0}, {",2", false, 0, 0},
        {"1,", false, 0, 0},    {"", false, 0, 0},      {"a,b", false, 0, 0},
        {"501,0", false, 0, 0}, {"1.5,2", false, 0, 0}, {"1234567,1", false, 0, 0}};
    for (const Case& c : cases) {
        // No accepted case expects 99, so a result that was not written shows up.
        int x = 99, y = 99;
        EXPECT_EQ(server::parseXY(c.text, 500, x, y), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.x, c.y)) << c.text;
        }
    }
}

TEST(Checks, PictureUrlsMustLieUnderTheImageSite) {
    const std::string p = "http://127.0.0.1:8080/pics/";
    EXPECT_EQ(server::picturePath(p + "players/hero01.png", p), "players/hero01.png");
    EXPECT_EQ(server::picturePath(p + "maps/Forest.JPG", p), "maps/Forest.JPG");
    for (const std::string& bad :
         {std::string("HTTP://127.0.0.1:8080/pics/a.png"), p + "../a.png", p + "a/../b.png",
          p + ".hidden.png", p + "a//b.png", p + "a.png?x=1", p + "a b.png", p + "a.svg", p,
          p + "players/", std::string("http://127.0.0.1:8080/picsx/a.png"), p + "a%2e.png"})
        EXPECT_FALSE(server::picturePath(bad, p)) << bad;
}

TEST(Checks, Texts) {
    std::string why;
    // The limit counts characters, not bytes: this text has 5 characters in 9 bytes of UTF-8, and
    // one more letter is too many.
    EXPECT_TRUE(server::checkText("勇者abc", 5, false, why));
    EXPECT_FALSE(server::checkText("勇者abcd", 5, false, why));
    // The third argument decides whether an empty text is allowed.
    EXPECT_FALSE(server::checkText("", 5, false, why));
    EXPECT_TRUE(server::checkText("", 5, true, why));
    EXPECT_FALSE(server::checkText("a\tb", 5, false, why));
    EXPECT_FALSE(server::checkText("\xC0\xAF", 5, false, why));     // overlong
    EXPECT_FALSE(server::checkText("\xED\xA0\x80", 5, false, why)); // surrogate
    EXPECT_TRUE(server::isMd5Hex("5f4dcc3b5aa765d61d8327deb882cf99"));
    // Only lower-case digits pass, so a hash has a single accepted spelling.
    EXPECT_FALSE(server::isMd5Hex("5F4DCC3B5AA765D61D8327DEB882CF99"));
}

TEST(ReplyJson, EveryTextComesBackThroughTheClientsDecoder) {
    // Through the client's own decoder: what the server stored is what the player sees.
    const std::string texts[] = {
        "plain",
        "a\\b",                  // one backslash
        "a\\\\b",                // two
        "\\u0041 \\u005c \\uZZ", // backslash-u sequences stay as typed
        "%41 %u0041 %% %",       // percent escapes stay as typed
        "%u005c%u0022 100%",
        "\"quoted\" \\\"",
        "a\nb\tc\r\x01\x1f\x7f", // control characters (error texts may carry them)
        "中文%E4%B8%AD",
        "\xF0\x9F\x98\x80 %uD83D%uDE00", // a character beyond the BMP, and its escape typed
        "</b><font color='#ff0000'>",
    };
    for (const std::string& s : texts) {
        // The server has two ways to write a text, directly and through a whole JSON value, and
        // they must give the same bytes.
        std::string direct;
        server::appendJsonString(direct, s);
        EXPECT_EQ(direct, server::clientJson(json(s))) << s;
        // The text is also used as a key, because keys pass through the same escaping. A text
        // added to the list must not be "s" or "text", or it would clash with those members.
        json reply{{"s", 1}, {"text", s}, {s, "as a key"}};
        mynet::DecodedReply back = mynet::decodeReply(server::clientJson(reply));
        EXPECT_EQ(back.value["text"], s) << s;
        EXPECT_EQ(back.value[s], "as a key") << s;
        EXPECT_EQ(back.value["s"], 1) << s;
    }
}
