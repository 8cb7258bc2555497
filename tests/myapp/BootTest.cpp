/*
 * Runs the whole start-up, from config.xml to the game's shell on the stage, against a temporary
 * folder or a local HTTP server. A Boot object sets the fetch base, puts a Launcher on a stage and
 * runs the loop until the launcher has added the module or reported a failure. The tests build the
 * resource folder first, damage or replace single files where needed, and then check the state,
 * the message, the loaded data or the settings. Settings and fetch limits are global, so their
 * changes have to be undone.
 */
#include "common/manager/data/DM.h"
#include "common/manager/resource/RM.h"
#include "common/system/SysSetting.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/display/Stage.h"
#include "engine/loader/Fetcher.h"
#include "engine/skin/SkinLibrary.h"
#include "myapp/AppShell.h"
#include "myapp/Launcher.h"
#include "mygame/Setting.h"
#include "mygame/net/RemoteList.h"
#include "mygame/net/ServerSettings.h"
#include "tests/support/Fixtures.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TraceCapture.h"

#include <gtest/gtest.h>

using myapp::Launcher;

namespace {

// A resource folder with the start-up group: the shipped config.xml, manifest, skin and
// settings, and small stand-ins for the tables and the button sound.
void makeAssets(const std::filesystem::path& dir) {
    // Needs VARNOK_SOURCE_DIR in the environment, because the shipped files are read from its
    // assets folder.
    auto assets = std::filesystem::path(std::getenv("VARNOK_SOURCE_DIR")) / "assets";
    for (auto f : {"config.xml", "AppShell.bin", "baseui.skin", "setting.xml"})
        fixtures::write(dir / f, fixtures::read(assets / f));
    // The tables come from the fixtures rather than the assets, so the level data the tests expect
    // does not move when the shipped tables change.
    fixtures::write(dir / "level_static_table.csv", fixtures::read(fixtures::dir() / "level.csv"));
    fixtures::write(dir / "point_static_table.csv", fixtures::read(fixtures::dir() / "point.csv"));
    fixtures::write(dir / "sound" / "button1.mp3", "ID3 button");
}

// One start-up from base, with its own loop and stage. No later call starts the launcher, so the
// base and onFailure have to be in place before addChild().
struct Boot {
    engine::Loop loop{engine::Loop::Time::Virtual};
    std::shared_ptr<engine::Stage> stage = engine::make<engine::Stage>(900, 600);
    std::shared_ptr<Launcher> launcher;
    std::string failure;
    explicit Boot(const std::string& base, bool web = false) {
        engine::Fetcher::setBase(base);
        launcher = engine::make<Launcher>(web);
        launcher->onFailure = [this](const std::string& m) { failure = m; };
        stage->addChild(launcher);
    }
    // True means the start ended, well or badly; false means neither happened within the limit of
    // 20000. Callers therefore check the failure text or the state as well.
    bool run() {
        return loop.waitUntil(
            [&] { return !failure.empty() || launcher->state() == Launcher::State::Added; }, 20000);
    }
};

} // namespace

TEST(Boot, FromAFolderThroughTheWholeStartUpGroup) {
    fixtures::TempDir tmp;
    makeAssets(tmp.path);
    Boot b(tmp.str());
    ASSERT_TRUE(b.run());
    ASSERT_EQ(b.failure, "");
    ASSERT_EQ(b.launcher->state(), Launcher::State::Added);
    EXPECT_EQ(b.launcher->getChildAt(0), b.launcher->moduleRoot());
    EXPECT_EQ(b.stage->align(), "TL");
    EXPECT_EQ(common::DM::get("levelInfo", 2)["exp"], "250");
    EXPECT_EQ(common::RM::XML()->getXML("setting")->child("setting").child_value("serverHeader"),
              std::string("http://127.0.0.1:8080/index.php?/"));
    EXPECT_TRUE(engine::skin::ClassSpace::application().hasDefinition("skin.panel.Yes"));
    EXPECT_TRUE(common::RM::SWF()->getSWF("baseui"));
    EXPECT_EQ(common::RM::SND()->getSound("sound_button1")->bytes, "ID3 button");
    // The module's root is the game's shell, started on the stage.
    auto shell = std::dynamic_pointer_cast<myapp::AppShell>(b.launcher->moduleRoot());
    ASSERT_TRUE(shell);
    EXPECT_TRUE(shell->context());
}

TEST(Boot, WebPreloaderFromAnHttpBase) {
    fixtures::TempDir tmp;
    makeAssets(tmp.path);
    testsupport::HttpTestServer server;
    for (auto f : {"config.xml", "AppShell.bin", "baseui.skin", "setting.xml",
                   "level_static_table.csv", "point_static_table.csv", "sound/button1.mp3"})
        server.route("GET", std::string("/client/") + f,
                     testsupport::HttpTestResponse::text(fixtures::read(tmp.path / f)));
    Boot b(server.url("/client/"), true);
    ASSERT_TRUE(b.run());
    EXPECT_EQ(b.failure, "");
    EXPECT_EQ(b.launcher->state(), Launcher::State::Added);
    // Seven files are served under the base, config.xml among them, so seven requests fit one
    // fetch per file with no retry.
    EXPECT_EQ(server.count("/client/"), 7);
}

TEST(Boot, StartUpRowsAreFetchedInListOrder) {
    fixtures::TempDir tmp;
    makeAssets(tmp.path);
    testsupport::HttpTestServer server;
    // The ids are not in alphabetical order, so fetching them sorted would fail the check below;
    // config.xml comes first there because it holds the list.
    std::string config =
        "<config>"
        "<resource id='pointInfo' src='point_static_table.csv' type='csv' loadwhenstart='1'/>"
        "<resource id='setting' src='setting.xml' type='xml' loadwhenstart='1'/>"
        "<resource id='app' src='AppShell.bin' type='byte' loadwhenstart='1'/></config>";
    server.route("GET", "/config.xml", testsupport::HttpTestResponse::text(config));
    for (auto f : {"AppShell.bin", "setting.xml", "point_static_table.csv"})
        server.route("GET", std::string("/") + f,
                     testsupport::HttpTestResponse::text(fixtures::read(tmp.path / f)));
    Boot b(server.url("/"));
    ASSERT_TRUE(b.run());
    EXPECT_EQ(b.failure, "");
    std::vector<std::string> order;
    for (auto& r : server.requests())
        order.push_back(r.target);
    EXPECT_EQ(order, (std::vector<std::string>{"/config.xml", "/point_static_table.csv",
                                               "/setting.xml", "/AppShell.bin"}));
}

TEST(Boot, FailuresEndWithAMessage) {
    // spoil damages a complete resource folder before the start; expect is a part of the failure
    // message and trace a part of the log, so the full texts may say more.
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> spoil;
        std::string expect;
        std::string trace;
    } cases[] = {
        {"missing config", [](auto& d) { std::filesystem::remove(d / "config.xml"); },
         "cannot load the resource list config.xml: file not found", "加载配置文件出错"},
        {"malformed config",
         [](auto& d) { fixtures::write(d / "config.xml", "<config><resource"); },
         "config.xml is not a resource list", "加载配置文件出错"},
        {"start-up file gone", [](auto& d) { std::filesystem::remove(d / "setting.xml"); },
         "cannot start: 资源setting.xml加载失败!", "资源setting.xml加载失败！重试: 3"},
        {"wrong module",
         [](auto& d) {
             fixtures::write(d / "AppShell.bin", "VARNOK-MODULE\nname: Other\ninterface: 1\n");
         },
         "the module file is for \"Other\"", "null"},
        {"not a manifest",
         [](auto& d) {
             // The literal is split because a hex escape takes in the hex digits that follow it:
             // written as one, the E of ELF would become part of the escape.
             fixtures::write(d / "AppShell.bin", "\x7f"
                                                 "ELF...");
         },
         "not a module manifest", "null"},
    };
    for (auto& c : cases) {
        fixtures::TempDir tmp;
        makeAssets(tmp.path);
        c.spoil(tmp.path);
        // The capture has to be open before the Boot is made, since its constructor already puts
        // the launcher on the stage.
        fixtures::TraceCapture log;
        Boot b(tmp.str(), true);
        ASSERT_TRUE(b.run()) << c.name;
        EXPECT_NE(b.failure.find(c.expect), std::string::npos) << c.name << ": " << b.failure;
        EXPECT_TRUE(log.contains(c.trace)) << c.name << ": " << log.text();
        EXPECT_EQ(b.launcher->state(), Launcher::State::Failed);
    }
}

TEST(Boot, DecodeReturnsItsInput) {
    // The length is passed because the text starts with a zero byte, at which a plain C string
    // would end. Three escapes and three letters make 6; abc stands apart because a, b and c are
    // hex digits and would join the escape before them.
    std::string bytes("\0\x01\xff"
                      "abc",
                      6);
    EXPECT_EQ(Launcher::decode(bytes, ""), bytes);
    EXPECT_EQ(Launcher::decode(bytes, "key"), bytes);
}

namespace {

// Restores the settings that a boot wires from setting.xml.
struct SettingsGuard {
    std::string imgSecurity = mygame::Setting::imgSecurity;
    ~SettingsGuard() {
        mygame::Setting::imgSecurity = imgSecurity;
        mygame::ServerSettings::source = nullptr;
        mygame::ServerSettings::reset();
    }
};

} // namespace

TEST(Boot, SettingsFileReachesTheServerSettingsAndTheImagePrefix) {
    // Read before the first boot, because the last two cases expect the prefix to stay at this
    // value.
    const std::string defaultPrefix = mygame::Setting::imgSecurity;
    // The first case also covers the clean-up of the text: the spaces around the header go, and
    // the escaped ampersand in the footer is decoded. In the second, a prefix of two spaces counts
    // as empty.
    struct Case {
        const char* name;
        std::string body; // inside <setting>
        std::string header, footer, chat, prefix;
    } cases[] = {
        {"all given",
         "<serverHeader> http://game.example:9000/index.php?/ "
         "</serverHeader><serverFooter>&amp;x=1</serverFooter>"
         "<loginBg>img/a.jpg</loginBg><chatServer>chat.example</chatServer>"
         "<imgSecurity>https://pics.example/p/</imgSecurity>",
         "http://game.example:9000/index.php?/", "&x=1", "chat.example", "https://pics.example/p/"},
        {"empty prefix and no chat host keep the defaults",
         "<serverHeader>http://h/index.php?/</serverHeader><serverFooter/><imgSecurity>  "
         "</imgSecurity>",
         "http://h/index.php?/", "", mygame::ServerSettings::DEFAULT_CHAT_SERVER, defaultPrefix},
        {"a prefix that is no web address is refused",
         "<serverHeader>http://h/index.php?/</serverHeader><imgSecurity>file:///etc/</imgSecurity>",
         "http://h/index.php?/", "", mygame::ServerSettings::DEFAULT_CHAT_SERVER, defaultPrefix},
    };
    for (auto& c : cases) {
        // Declared first in the loop body and so destroyed last, after the Boot; each case then
        // begins with the default prefix even though the first one sets another.
        SettingsGuard guard;
        fixtures::TempDir tmp;
        makeAssets(tmp.path);
        // Overwrites the shipped file. The three leading bytes are the UTF-8 byte order mark, so
        // the cases also check that a file starting with one is read.
        fixtures::write(tmp.path / "setting.xml",
                        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<setting>" +
                            c.body + "</setting>\n");
        mygame::ServerSettings::reset();
        (void)mygame::ServerSettings::current(); // an early read must not stick
        Boot b(tmp.str());
        ASSERT_TRUE(b.run()) << c.name;
        ASSERT_EQ(b.failure, "") << c.name;
        EXPECT_EQ(mygame::RemoteList::header(), c.header) << c.name;
        EXPECT_EQ(mygame::RemoteList::footer(), c.footer) << c.name;
        EXPECT_EQ(mygame::ServerSettings::current().chatServer, c.chat) << c.name;
        EXPECT_EQ(mygame::Setting::imgSecurity, c.prefix) << c.name;
    }
}

TEST(Boot, ShippedSettingsHoldTheDeploymentDefaults) {
    SettingsGuard guard;
    fixtures::TempDir tmp;
    makeAssets(tmp.path);
    // A value the shipped file does not hold, so the check below passes only if the boot sets the
    // prefix.
    mygame::Setting::imgSecurity = "http://elsewhere/";
    Boot b(tmp.str());
    ASSERT_TRUE(b.run());
    ASSERT_EQ(b.failure, "");
    EXPECT_EQ(mygame::RemoteList::header(), "http://127.0.0.1:8080/index.php?/");
    EXPECT_EQ(mygame::RemoteList::footer(), "");
    EXPECT_EQ(mygame::ServerSettings::current().chatServer, "127.0.0.1");
    EXPECT_EQ(mygame::Setting::imgSecurity, "http://127.0.0.1:8080/pics/");
    auto doc = common::RM::XML()->getXML("setting");
    std::string loginBg = doc->child("setting").child_value("loginBg");
    EXPECT_FALSE(loginBg.empty());
    auto assets = std::filesystem::path(std::getenv("VARNOK_SOURCE_DIR")) / "assets";
    // Walks a comma-separated list. For "a.jpg,b.jpg" the first name is 0 to 5 and at becomes 6;
    // no further comma is found, so min() gives the length 11, the second name is 6 to 11 and at
    // becomes 12, which ends the loop.
    for (std::size_t at = 0; at <= loginBg.size();) { // every login background is shipped
        auto comma = std::min(loginBg.find(',', at), loginBg.size());
        EXPECT_TRUE(std::filesystem::exists(assets / loginBg.substr(at, comma - at))) << loginBg;
        at = comma + 1;
    }
}

TEST(Boot, AStartUpFileThatNeverArrivesFailsAfterItsRetries) {
    fixtures::TempDir tmp;
    makeAssets(tmp.path);
    testsupport::HttpTestServer server;
    for (auto f : {"config.xml", "AppShell.bin", "baseui.skin", "level_static_table.csv",
                   "point_static_table.csv", "sound/button1.mp3"})
        server.route("GET", std::string("/") + f,
                     testsupport::HttpTestResponse::text(fixtures::read(tmp.path / f)));
    // This file gets no answer, so only the time limit can end an attempt to fetch it.
    server.route("GET", "/setting.xml", testsupport::HttpTestResponse::never());
    // Saved here and put back right after run(), ahead of the first ASSERT, which returns from the
    // test on failure and would leave the short limits to later tests.
    const auto limits = engine::Fetcher::limits();
    const int retries = common::SysSetting::maxRetry;
    engine::Fetcher::setLimits({2000, 1}); // stalled after one second without data
    common::SysSetting::maxRetry = 1;
    fixtures::TraceCapture log;
    Boot b(server.url("/"));
    const bool ended = b.run();
    engine::Fetcher::setLimits(limits);
    common::SysSetting::maxRetry = retries;
    ASSERT_TRUE(ended);
    EXPECT_EQ(b.launcher->state(), Launcher::State::Failed);
    EXPECT_NE(b.failure.find("资源setting.xml加载失败!"), std::string::npos) << b.failure;
    EXPECT_EQ(server.count("/setting.xml"), 2); // the first attempt and one retry
    EXPECT_TRUE(log.contains("timed out")) << log.text();
}
