/*
 * Feeds XML resource lists to the config manager and checks the rows, their order and the lookups
 * by id, team and start-up flag. Setup adds rows to the list that the singleton already holds, so
 * tests destroy the instance first and fetch it again to count from an empty one. One test reads
 * the shipped list, so changing its login or start-up rows means changing the expected ids here
 * too.
 */
#include "common/manager/resource/ConfigManager.h"
#include "engine/loader/Decode.h"
#include "mkit/utils/Paster.h"
#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

using common::ConfigManager;

// The size attribute of every row becomes bytes by the one size conversion of the text toolbox,
// sizes beyond the 32-bit range included.
TEST(ConfigManager, RowSizesAreTheTextToolboxConversion) {
    // Units are powers of 1024, so 1.5MB is 1.5 * 1048576 = 1572864, and fractions of a byte are
    // cut off. Numbers too large for 32 bits stop at the nearest end of the range, but infinities
    // and other texts that are no finite number give 0.
    struct Case {
        const char* text;
        std::int32_t bytes;
    } cases[] = {{"3000", 3000},
                 {"-1", -1},
                 {"2KB", 2048},
                 {"2kb", 2048},
                 {"1.5MB", 1572864},
                 {"300b", 300},
                 {"", 0},
                 {"lots", 0},
                 {"4b", 4},
                 {"1.9", 1},
                 {"99999mb", 2147483647},
                 {"-99999mb", -2147483647 - 1},
                 {"5000000000", 2147483647},
                 {"inf", 0},
                 {"nan", 0},
                 {"-infinity", 0}};
    std::string xml = "<config>";
    // The rows share one id on purpose: the list keeps duplicates, so row i still belongs to case
    // i.
    for (auto& c : cases)
        xml += std::string("<resource id='r' size='") + c.text + "'/>";
    xml += "</config>";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str()));
    ConfigManager::getInstance()->destory(); // a fresh list
    auto cm = ConfigManager::getInstance();
    cm->setup(doc);
    ASSERT_EQ(cm->resourceList().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cm->resourceList()[i]->size, cases[i].bytes) << cases[i].text;
        EXPECT_EQ(cm->resourceList()[i]->size, mkit::Paster::sizeFormat(cases[i].text))
            << cases[i].text;
    }
}

TEST(ConfigManager, TheShippedListGroupsAndStartUpRows) {
    pugi::xml_document doc;
    // VARNOK_SOURCE_DIR must be set, since a path cannot be built from the null that getenv
    // returns otherwise.
    std::string text = fixtures::read(std::filesystem::path(std::getenv("VARNOK_SOURCE_DIR")) /
                                      "assets" / "config.xml");
    // The file starts with a byte order mark, and the raw text is passed on with it, so the parser
    // has to accept it.
    ASSERT_TRUE(engine::hasUtf8Bom(text));
    ASSERT_TRUE(doc.load_buffer(text.data(), text.size()));
    ConfigManager::getInstance()->destory(); // a fresh list
    auto cm = ConfigManager::getInstance();
    cm->setup(doc);
    std::vector<std::string> login, start;
    for (auto& r : cm->getResourceTeam("login"))
        login.push_back(r->id);
    for (auto& r : cm->getResourceWhenStart())
        start.push_back(r->id);
    // The comparison includes the order, which has to be that of the rows in the file.
    EXPECT_EQ(login, (std::vector<std::string>{"sound_hit", "sound_hit2", "sound_hit3",
                                               "sound_levelUp", "sound_bgm0", "sound_bgm1",
                                               "sound_bgm2", "sound_bgm3", "sound_loginBgm"}));
    EXPECT_EQ(start, (std::vector<std::string>{"app", "baseui", "setting", "sound_button1",
                                               "levelInfo", "pointInfo"}));
    EXPECT_EQ(cm->getResource("app")->src, "AppShell.bin");
    EXPECT_EQ(cm->getResource("baseui")->src, "baseui.skin");
    EXPECT_EQ(cm->getResource("sound_hit2")->size, 7000);
}

TEST(ConfigManager, DuplicateIdsAndMissingAttributes) {
    pugi::xml_document doc;
    doc.load_string("<config><resource id='a' src='one'/><resource id='a' src='two' "
                    "loadwhenstart='x'/><other id='b'/><resource/></config>");
    ConfigManager::getInstance()->destory(); // a fresh list
    auto cm = ConfigManager::getInstance();
    cm->setup(doc);
    ASSERT_EQ(cm->resourceList().size(), 3u);
    // Both rows with id a stay in the list, but the lookup by id returns the first.
    EXPECT_EQ(cm->getResource("a")->src, "one");
    // A flag that is no number reads as 0, so the row is not a start-up row.
    EXPECT_EQ(cm->resourceList()[1]->loadwhenstart, 0);
    EXPECT_EQ(cm->resourceList()[2]->size, 0);
    // Rows without a team attribute belong to the team with the empty name.
    EXPECT_EQ(cm->getResourceTeam("").size(), 3u);
}

TEST(ConfigManager, ASecondSetupAppendsToTheList) {
    pugi::xml_document first, second;
    first.load_string("<config><resource id='a' src='one' team='t'/></config>");
    second.load_string("<config><resource id='b' src='two' team='t'/></config>");
    ConfigManager::getInstance()->destory(); // a fresh list
    auto cm = ConfigManager::getInstance();
    cm->setup(first);
    cm->setup(second);
    std::vector<std::string> ids;
    for (auto& r : cm->getResourceTeam("t"))
        ids.push_back(r->id);
    ASSERT_EQ(ids, (std::vector<std::string>{"a", "b"}));
    // Rows from the first setup can still be found by id after the second.
    EXPECT_EQ(cm->getResource("a")->src, "one");
}
