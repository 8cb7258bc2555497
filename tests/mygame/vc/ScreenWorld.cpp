/*
 * Stands up a whole game in one test process: a server on loopback with a temporary database, a
 * booted desktop client, and extra players that speak to the server directly. A World must exist
 * first, because Game and Peer take their ports and addresses from it and Game keeps a reference
 * to it. Game writes a settings file naming that World, boots the launcher from it, then drives
 * the panels through harness input while runUntil advances virtual frames between slices of real
 * I/O. The client keeps much of its state in process-wide singletons and statics, so Game's
 * destructor clears them for the next Game.
 */
#include "ScreenWorld.h"

#include "common/center/PopCenter.h"
#include "common/center/SoundCenter.h"
#include "common/manager/resource/ConfigManager.h"
#include "common/view/AppLayer.h"
#include "common/view/mouse/CursorDriver.h"
#include "common/view/tip/TipDriver.h"
#include "engine/app/Context.h"
#include "engine/loader/Fetcher.h"
#include "engine/net/HttpClient.h"
#include "mkit/MkitSetting.h"
#include "mkit/driver/ClockDriver.h"
#include "mkit/driver/EnterFrameDriver.h"
#include "mkit/driver/SecondDriver.h"
#include "mkit/utils/Oncer.h"
#include "mkit/utils/core/SingletonPool.h"
#include "myapp/AppShell.h"
#include "mygame/GameModuleContext.h"
#include "mygame/Setting.h"
#include "mygame/model/map/MapModel.h"
#include "mygame/model/user/UserModel.h"
#include "mygame/net/ServerSettings.h"
#include "mygame/ui/panel/YesNoView.h"
#include "mygame/ui/panel/YesView.h"
#include "mygame/vc/login/view/LoginView.h"
#include "mynet/controller/HttpRemoteCenter.h"
#include "server/storage/sqlite/sqlite_connection.h"
#include "tests/mygame/vc/GroundLookup.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace screentest {

namespace {

template <class T> void drop() {
    if (auto d = mkit::Singleton::getInstance<T>())
        d->destory();
}

} // namespace

// Red and green follow the position and blue stays fixed, so scaling or misplacement shows in the
// picture. Red runs from 40 to 239 and repeats every 200 columns: x = 0 and x = 200 both give 40.
// Alpha is cut to one byte, so 256 would come out as 0.
std::string png(int w, int h, unsigned alpha) {
    std::string rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgba += std::string{char(40 + x % 200), char(90 + y % 150), '\x60', char(alpha)};
    return servertest::encodePng(w, h, rgba);
}

World::World() {
    auto src = servertest::sourceDir();
    // The pictures are copied, not linked, because picture() later writes into this folder and
    // must leave the source tree untouched.
    fs::copy(src / "server" / "pics", dir.path / "pics", fs::copy_options::recursive);
    server::ServerConfig c;
    c.db = dir.path / "data" / "varnok.db";
    c.tables = src / "assets";
    c.http.host = "127.0.0.1";
    c.http.pics = dir.path / "pics";
    c.chat.host = "127.0.0.1";
    // Port 0 lets the system pick a free port; Game and Peer read the real one back through
    // chatPort().
    c.chat.port = 0;
    c.chatEnabled = true;
    c.game.hashCost = server::HashCost::Test;
    c.game.seed = 12345;
    // The picture site's prefix names the port, so the port is chosen before the server starts.
    for (int attempt = 0; attempt < 5 && !server; ++attempt) {
        // Another process can take the port between this pick and the server's bind, so a throw
        // below leads to a fresh port, five tries at most.
        port = servertest::freeLoopbackPort();
        pics = "http://127.0.0.1:" + std::to_string(port) + "/pics/";
        c.http.port = port;
        c.game.imgPrefix = pics;
        try {
            // The clock reads nowMs at each call, so a test moves the server's time by assigning
            // that member.
            auto s = std::make_unique<server::VarnokServer>(c, [this] { return nowMs; });
            s->start();
            // Assigned only after start() returns, so a non-null server means a running one; the
            // loop condition and the check below rely on that.
            server = std::move(s);
        } catch (const std::exception&) {
        }
    }
    if (!server)
        throw std::runtime_error("the test server did not start");
    header = "http://127.0.0.1:" + std::to_string(port) + "/index.php?/";
}

// No null test is needed: a constructor that throws never gets its destructor run. Stopping here
// comes before any member is destroyed, so the database folder and nowMs still exist.
World::~World() {
    server->stop();
}

std::string World::picture(const std::string& name, const std::string& bytes) {
    servertest::writeFile(dir.path / "pics" / "test" / name, bytes);
    return pics + "test/" + name;
}

// An SQL parameter cannot stand for a column name, hence the concatenation, while value and id are
// bound. The id must be numeric, since stoll throws otherwise, and an id that matches no row
// changes nothing without an error.
void World::setUser(const std::string& userId, const std::string& column, std::int64_t value) {
    server::SqliteConnection db((dir.path / "data" / "varnok.db").string());
    server::SqliteStatement& st =
        db.prepare("UPDATE users SET " + column + " = ?1 WHERE user_id = ?2");
    st.bind(1, value).bind(2, static_cast<std::int64_t>(std::stoll(userId)));
    st.run();
    st.reset();
}

Game::Game(World& w) : world(w) {
    auto assets = servertest::sourceDir() / "assets";
    // Only the top level is walked, so a subfolder becomes one link. The settings file is left out
    // because writing through a link to it would overwrite the shipped one.
    for (auto& entry : fs::directory_iterator(assets))
        if (entry.path().filename() != "setting.xml")
            fs::create_symlink(entry.path(), home.path / entry.path().filename());
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the launcher boots.
    std::ofstream(home.path / "setting.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<setting>\n  <serverHeader>" << w.header
        << "</serverHeader>\n  <serverFooter></serverFooter>\n"
        << "  <loginBg>img/loginbg.jpg,img/loginbg3.jpg,img/loginbg2.jpg</loginBg>\n"
        << "  <chatServer>127.0.0.1</chatServer>\n  <imgSecurity>" << w.pics
        << "</imgSecurity>\n</setting>\n";
    // Local storage belongs to the machine: every client of one world shares it.
    ::setenv("XDG_DATA_HOME", (w.dir.path / "home").c_str(), 1);
    engine::Fetcher::setBase(home.path.string() + "/");
    launcher = engine::make<myapp::Launcher>(false);
    std::string failure;
    launcher->onFailure = [&failure](const std::string& m) { failure = m; };
    h.stage()->addChild(launcher);
    // The wait ends early on a failure too, so the failure text is tested again afterwards. After
    // a plain timeout the exception carries no reason.
    if (!waitFor(
            [&] { return !failure.empty() || launcher->state() == myapp::Launcher::State::Added; },
            20000) ||
        !failure.empty())
        throw std::runtime_error("the client did not boot: " + failure);
    // The chat relay listens on a port of its own.
    pointChatAt(*module(), world.server->chatPort());
}

Game::~Game() {
    if (auto shell = std::dynamic_pointer_cast<myapp::AppShell>(launcher->moduleRoot()))
        shell->dispose();
    launcher->removeFromParent();
    mynet::HttpRemoteCenter::getInstance()->destory();
    drop<common::PopCenter>();
    // The resource list is the process's and a second boot appends to it: the next game of this
    // program reads config.xml afresh, as a new start of the client does.
    drop<common::ConfigManager>();
    drop<common::TipDriver>();
    drop<common::CursorDriver>();
    drop<mkit::ClockDriver>();
    drop<mkit::SecondDriver>();
    drop<mkit::EnterFrameDriver>();
    mkit::Oncer::reset();
    mygame::ServerSettings::source = nullptr;
    mygame::ServerSettings::reset();
    mygame::Setting::onMobi = false;
    mygame::Setting::mapCreateCost = 5;
    mkit::MkitSetting::UIScale = 1;
}

// Searches the layer anew at each call and throws instead of returning null, which lets users()
// and maps() chain on the result unchecked.
std::shared_ptr<mygame::GameModule> Game::module() const {
    auto layer = common::AppLayer::app();
    for (auto& child : layer->children())
        if (auto m = std::dynamic_pointer_cast<mygame::GameModule>(child))
            return m;
    throw std::runtime_error("no game module");
}

std::shared_ptr<mygame::UserModel> Game::users() const {
    return module()->context()->injector()->get<mygame::UserModel>();
}

std::shared_ptr<mygame::MapModel> Game::maps() const {
    return module()->context()->injector()->get<mygame::MapModel>();
}

bool Game::waitFor(const std::function<bool()>& done, double ms) {
    return h.loop().waitUntil(done, ms);
}

bool Game::runUntil(const std::function<bool()>& done, double maxVirtualMs) {
    auto& http = engine::HttpClient::shared();
    double waitedMs = 0; // real time spent waiting for open transfers
    // One pass is one frame of about 33.3 virtual ms, so the default limit of 20000 gives about
    // 600 frames.
    for (double t = 0; t < maxVirtualMs; t += 1000.0 / 30) {
        if (done())
            return true;
        // The guard is a budget for the whole call, not for each transfer: if the first wait used
        // 45 s, later ones share the remaining 15 s.
        if (http.activeCount() > 0 && waitedMs < kOpenTransferGuardMs) {
            auto start = std::chrono::steady_clock::now();
            h.loop().waitUntil([&] { return done() || http.activeCount() == 0; },
                               kOpenTransferGuardMs - waitedMs);
            waitedMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
        }
        // The condition never holds, so this gives the loop 2 ms of real time before each frame.
        // Traffic that activeCount() does not count, such as chat, gets its turn here.
        h.loop().waitUntil([] { return false; }, 2);
        h.advance(1000.0 / 30);
    }
    // Asked once more because the last frame may have fulfilled the condition after the check at
    // the top of the loop.
    return done();
}

std::size_t Game::panelCount() const {
    return common::PopCenter::getInstance()->panels().size();
}

// Searches from the top down and skips panels of other types, so the text may belong to a message
// lying beneath another panel.
std::string Game::topPanelText() const {
    auto& panels = common::PopCenter::getInstance()->panels();
    for (auto it = panels.rbegin(); it != panels.rend(); ++it) {
        if (auto yes = std::dynamic_pointer_cast<mygame::YesView>(*it))
            return yes->ui->text_content->text();
        if (auto yesNo = std::dynamic_pointer_cast<mygame::YesNoView>(*it))
            return yesNo->ui->text_content->text();
    }
    return "";
}

void Game::typeInto(const std::shared_ptr<engine::TextField>& field, const std::string& text) {
    h.clickObject(field);
    // Selecting the old content makes the typed text replace it. This follows the click, which
    // gives the field focus and could otherwise disturb the selection.
    field->setSelection(0, field->length());
    if (text.empty())
        h.pressKey(8); // Backspace takes the selection away
    else
        h.typeText(text);
}

void Game::clickButton(const std::shared_ptr<engine::DisplayObject>& button) {
    h.clickObject(button);
}

// Requires the login panel to be the only one: a message above it makes two, the wait runs out,
// and that message's text goes into the exception.
void Game::toLoginPanel() {
    if (!runUntil([&] {
            auto& panels = common::PopCenter::getInstance()->panels();
            return panels.size() == 1 && std::dynamic_pointer_cast<mygame::LoginView>(panels[0]);
        }))
        throw std::runtime_error("the login panel is not ready: " + topPanelText());
    settle();
}

void Game::login(const std::string& name, const std::string& password) {
    toLoginPanel();
    // toLoginPanel() has just established that the single panel is a LoginView, so front() exists
    // and the cast succeeds.
    auto view = std::dynamic_pointer_cast<mygame::LoginView>(
        common::PopCenter::getInstance()->panels().front());
    typeInto(view->ui->text_username, name);
    typeInto(view->ui->text_password, password);
    clickButton(view->ui->btn_login);
    if (!runUntil([&] { return maps()->curMap() && maps()->curMap()->width > 0; }))
        throw std::runtime_error("no site after the log-in: " + topPanelText());
    // The site's record is in; its picture and the portraits follow over the network.
    if (!runUntil(groundShown))
        throw std::runtime_error("the site's picture or a portrait did not come after the log-in");
    settle();
}

Peer::Peer(World& world, const std::string& n, const std::string& portrait)
    : http(world.port), name(n) {
    nlohmann::json r = http.call("user/register", {{"name", name},
                                                   {"password", "5f933566e6a228758725650790720349"},
                                                   {"img", portrait},
                                                   {"info", "I am " + name}});
    // Only a positive result code counts as registered; zero or less stops the test here with the
    // full reply.
    if (r["s"].get<int>() <= 0)
        throw std::runtime_error("register failed: " + r.dump());
    login =
        http.call("user/login", {{"name", name}, {"password", "5f933566e6a228758725650790720349"}});
    chat = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(world.server->chatPort()));
    if (::connect(chat, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("no chat connection");
}

Peer::~Peer() {
    if (chat >= 0)
        ::close(chat);
}

// The bytes go out unframed, so the caller supplies any terminator the relay expects. MSG_NOSIGNAL
// keeps a closed connection from raising SIGPIPE, which would end the test process.
void Peer::say(const std::string& bytes) {
    ::send(chat, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

} // namespace screentest
