#pragma once
// What the screen tests share: the real varnok-server on an ephemeral loopback port with a
// temporary database and its picture site (whose address is the allowed image site), the shell's
// services on a 900 x 600 headless stage with the game's own skin library, the network and game
// modules talking to the server over real HTTP (the models show their messages as YesViews in
// the pop-up centre), and sounds that are counted instead of played.
#include "common/center/PopCenter.h"
#include "common/center/SoundCenter.h"
#include "common/view/tip/TipDriver.h"
#include "engine/app/Context.h"
#include "engine/media/Sound.h"
#include "engine/platform/headless/Harness.h"
#include "engine/skin/SkinLibrary.h"
#include "mkit/driver/StageDriver.h"
#include "mkit/sound/BgmPlayer.h"
#include "mkit/utils/Oncer.h"
#include "mkit/utils/core/SingletonPool.h"
#include "mygame/GameModule.h"
#include "mygame/GameModuleContext.h"
#include "mygame/Setting.h"
#include "mygame/ui/panel/YesView.h"
#include "mynet/NetModule.h"
#include "mynet/controller/HttpRemoteCenter.h"
#include "server/storage/sqlite/sqlite_connection.h"
#include "server_fixture.h"
#include "tests/mygame/GameModules.h"
#include "tests/mygame/GameParts.h"
#include "tests/mygame/PanelSkin.h"

#include <atomic>
#include <fstream>
#include <sstream>

namespace screentest {

using nlohmann::json;

// The game's skin library, loaded once into the class space.
inline void loadGameSkin() {
    static bool loaded = false;
    if (loaded)
        return;
    std::ifstream in(std::string(VARNOK_SOURCE_DIR) + "/assets/baseui.skin", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    engine::skin::ClassSpace::application().add(
        engine::skin::SkinLibrary::parse(bytes.str(), "baseui.skin"));
    loaded = true;
}

// The real server, on a port chosen first, so that its picture site (/pics/ on the same port) is
// the allowed image site of both the server and the client.
class ScreenServer {
public:
    ScreenServer() {
        pics_ = dir_.path / "pics";
        servertest::writeFile(pics_ / "players" / "hero01.png", servertest::makePng(40, 30));
        servertest::writeFile(dir_.path / "client" / "config.xml", "<config/>");
        int port = servertest::freeLoopbackPort();
        start(port, "http://127.0.0.1:" + std::to_string(port) + "/pics/");
    }
    ~ScreenServer() {
        if (server_)
            server_->stop();
    }
    int port() const { return server_->httpPort(); }
    const std::string& prefix() const { return prefix_; }
    const std::filesystem::path& pics() const { return pics_; }
    server::VarnokServer& server() { return *server_; }
    // Writes one column of a user straight into the database, to set a scene. The column name
    // comes from the test itself.
    void setUser(const std::string& userId, const std::string& column, std::int64_t value) {
        server::SqliteConnection db((dir_.path / "data" / "varnok.db").string());
        server::SqliteStatement& st =
            db.prepare("UPDATE users SET " + column + " = ?1 WHERE user_id = ?2");
        st.bind(1, value).bind(2, static_cast<std::int64_t>(std::stoll(userId)));
        st.run();
        st.reset();
    }

private:
    void start(int port, std::string prefix) {
        prefix_ = std::move(prefix);
        server::ServerConfig c;
        c.db = dir_.path / "data" / "varnok.db";
        c.tables = servertest::sourceDir() / "assets";
        c.http.host = "127.0.0.1";
        c.http.port = port;
        c.http.pics = pics_;
        c.http.client = dir_.path / "client";
        c.chatEnabled = false;
        c.game.imgPrefix = prefix_;
        c.game.hashCost = server::HashCost::Test;
        c.game.seed = 12345;
        server_ = std::make_unique<server::VarnokServer>(c, [this] { return nowMs_.load(); });
        server_->start();
    }

    servertest::TempDir dir_;
    std::filesystem::path pics_;
    std::string prefix_;
    std::atomic<std::int64_t> nowMs_{1'700'000'000'000};
    std::unique_ptr<server::VarnokServer> server_;
};

struct ScreenWorld : ::testing::Test {
    engine::headless::Harness h{900, 600};
    ScreenServer srv;
    std::shared_ptr<engine::Sprite> layer = engine::make<engine::Sprite>();
    std::shared_ptr<engine::Sprite> panelLayer = engine::make<engine::Sprite>();
    std::shared_ptr<engine::Sprite> tipLayer = engine::make<engine::Sprite>();
    std::shared_ptr<engine::app::Context> shell;
    std::shared_ptr<mynet::NetModule> net;
    std::shared_ptr<mygame::GameModule> game;
    std::shared_ptr<mygame::UserModel> users;
    std::shared_ptr<mygame::MapModel> maps;
    std::shared_ptr<mygame::FightModel> fights;
    std::map<std::string, int> played;
    std::string savedSecurity = mygame::Setting::imgSecurity;

    void SetUp() override {
        gametest::loadTables();
        gametest::resetGameState();
        paneltest::Services::reset();
        mkit::Oncer::reset();
        loadGameSkin();
        mygame::Setting::imgSecurity = srv.prefix();
        common::SoundCenter::setSoundSource([this](const std::string& id) {
            ++played[id];
            static auto sound = engine::Sound::decode(paneltest::silentWav(), "silence");
            return sound;
        });
        std::string xml = "<setting><serverHeader>http://127.0.0.1:" + std::to_string(srv.port()) +
                          "/index.php?/</serverHeader></setting>";
        mygame::ServerSettings::reset();
        mygame::ServerSettings::source = [xml] { return std::optional<std::string>(xml); };

        h.stage()->addChild(layer);
        mkit::StageDriver::startup(h.stage());
        gametest::addModules(*this);
        layer->addChild(panelLayer);
        layer->addChild(tipLayer);
        common::PopCenter::getInstance()->startup(panelLayer);
        common::TipDriver::getInstance()->startup(tipLayer);
    }
    void TearDown() override {
        if (!game) // skipped before the world was set up
            return;
        common::PopCenter::getInstance()->closeAll(true);
        gametest::removeModules(*this);
        if (auto t = mkit::Singleton::getInstance<common::TipDriver>())
            t->destory();
        mygame::ServerSettings::source = nullptr;
        mygame::ServerSettings::reset();
        common::SoundCenter::setSoundSource(nullptr);
        paneltest::Services::reset();
        gametest::resetGameState();
        mygame::Setting::imgSecurity = savedSecurity;
    }

    // Every call answered (real I/O, virtual clock still), then one frame.
    void settle() {
        ASSERT_TRUE(
            h.loop().waitUntil([] { return !mynet::HttpRemoteCenter::getInstance()->busy(); }));
        h.frames(1);
    }
    // Registers and logs the player in through the models, and fetches the site's content.
    void logIn(const std::string& name) {
        users->regist(name, "secret", srv.prefix() + "players/hero01.png", "I am " + name);
        settle();
        users->login(name, "secret");
        settle();
        ASSERT_TRUE(users->me()) << "log-in failed";
        maps->getDataFromServer();
        settle();
    }
    // Opens a panel the way the control panel does, and lets its fade-in end.
    template <class V> std::shared_ptr<V> open() {
        auto view = engine::make<V>();
        common::PopCenter::POP(view);
        h.advance(400);
        return view;
    }
    // The panels on the pop-up stack of one type, lowest first.
    template <class V> std::vector<std::shared_ptr<V>> popped() const {
        std::vector<std::shared_ptr<V>> out;
        for (const auto& p : common::PopCenter::getInstance()->panels())
            if (auto v = std::dynamic_pointer_cast<V>(p))
                out.push_back(v);
        return out;
    }
    // The message of the topmost YesView, or "".
    std::string topMessage() const {
        auto yes = popped<mygame::YesView>();
        if (yes.empty() || !yes.back()->ui || !yes.back()->ui->text_content)
            return "";
        return yes.back()->ui->text_content->text();
    }
    void click(const std::shared_ptr<engine::DisplayObject>& button) {
        h.clickObject(button);
        h.frames(1);
    }
};

} // namespace screentest
