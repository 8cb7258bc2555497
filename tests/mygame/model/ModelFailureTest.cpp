// Every model call that fails leaves no waiting panel, shows the network failure in a YesView and
// changes nothing. The calls go the whole real road (game module, module channel, network module,
// call centre, HTTP) to peers that really fail: a closed port, a server that never answers (15 s of
// virtual time), an HTTP 500, a body that is no JSON, replies without a member the handler
// needs, and the normal reply either nested too deep or too large to hold.
#include "common/system/SysSetting.h"
#include "engine/app/Context.h"
#include "engine/core/Loop.h"
#include "engine/display/Sprite.h"
#include "mygame/GameModule.h"
#include "mygame/GameModuleContext.h"
#include "mygame/model/map/event/MapDataEvent.h"
#include "mygame/model/user/event/UserDataEvent.h"
#include "mynet/NetModule.h"
#include "mynet/controller/HttpRemoteCenter.h"
#include "tests/mygame/GameModules.h"
#include "tests/mygame/GameParts.h"
#include "tests/support/HttpTestServer.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

using namespace gametest;
using testsupport::HttpTestRequest;
using testsupport::HttpTestResponse;

namespace {

// Refused is produced by pointing the settings at a closed port. The other kinds are produced by
// the test server's route, which reads the failing member.
enum class Failure { Refused, TimeOut, Http500, Garbage, Missing, TooDeep, TooLarge };

// Missing has no case of its own and takes the default, so a new enumerator without a case would
// be traced as "missing member".
const char* name(Failure f) {
    switch (f) {
    case Failure::Refused:
        return "refused connection";
    case Failure::TimeOut:
        return "time-out";
    case Failure::Http500:
        return "HTTP 500";
    case Failure::Garbage:
        return "garbage body";
    case Failure::TooDeep:
        return "nested too deep";
    case Failure::TooLarge:
        return "too large";
    default:
        return "missing member";
    }
}

// A port that nothing listens on: a server's, after it has stopped.
int closedPort() {
    // The port is read before the server is destroyed at the end of the function, so the caller
    // gets a number whose listener has already gone.
    testsupport::HttpTestServer gone;
    return gone.port();
}

struct ModelFailures : ::testing::Test {
    paneltest::Services services; // a stage, the message panels' skin, the pop-up centre
    // Refers into services, which therefore has to be declared before it.
    engine::Loop& loop = services.h.loop();
    testsupport::HttpTestServer server;
    std::shared_ptr<engine::Sprite> layer = engine::make<engine::Sprite>();
    std::shared_ptr<engine::app::Context> shell;
    std::shared_ptr<mynet::NetModule> net;
    std::shared_ptr<mygame::GameModule> game;
    std::shared_ptr<mygame::UserModel> users;
    std::shared_ptr<mygame::MapModel> maps;
    std::shared_ptr<mygame::FightModel> fights;
    std::vector<std::string> events;
    // Keeps the event types in order of arrival, so a test can check both which events came and
    // that no others did.
    engine::EventDispatcher::Listener record{
        [this](engine::Event& e) { events.push_back(e.type()); }};

    // What the server answers: the path's normal reply, or the failure of the row.
    std::mutex mutex;
    // Both are keyed by the path after "/index.php?/". A path without a normal entry is answered
    // {"s":1}. The missing map is read with at(), which throws for an unknown path, so a call
    // without an entry there must have hasRequiredMember false.
    std::map<std::string, json> normal, missing;
    // Empty means the normal replies. The test body writes it and the route reads it, both under
    // mutex.
    std::optional<Failure> failing;

    void useServer(int port) {
        std::string xml = "<setting><serverHeader>http://127.0.0.1:" + std::to_string(port) +
                          "/index.php?/</serverHeader><serverFooter></serverFooter></setting>";
        mygame::ServerSettings::reset();
        mygame::ServerSettings::source = [xml] { return std::optional<std::string>(xml); };
    }

    // The tables, the replies and the server address have to be in place before the modules are
    // added and the first calls go out. The events of these opening calls are cleared at the end,
    // so a test starts with an empty list.
    void SetUp() override {
        loadTables();
        resetGameState();
        json site = {{"userList", json::array({userRecord("1", "hero"), userRecord("2", "foe")})},
                     {"map", {{"name", "Home"}, {"site", "0,0"}}}};
        json maps0 = json::array({{{"name", "Home"}, {"site", "0,0"}}});
        normal = {{"user/login", loginReply(userRecord("1", "hero"), maps0)},
                  {"map/get", site},
                  {"map/refreshMap",
                   {{"userList", site["userList"]}, {"maps", maps0}, {"map", site["map"]}}}};
        // Replies that are valid JSON but lack something. For example, map/get has no userList
        // here and map/refreshMap has no maps, though their normal replies carry both.
        missing = {
            {"user/login", {{"s", 1}, {"timestamp", 5}, {"cd", 1}, {"maps", maps0}}},
            {"user/register", {{"user_id", "3"}}},
            {"user/updateInfo", json::object()},
            {"user/addPoint", {{"user", userRecord("1", "hero")}}},
            {"user/levelUp", json::object()},
            {"user/movePosition", json::object()},
            {"user/moveSite", {{"s", 1}, {"map", {{"map", site["map"]}}}}},
            {"map/get", {{"map", site["map"]}}},
            {"map/refreshMap", {{"userList", site["userList"]}, {"map", site["map"]}}},
            {"fight/doFight",
             {{"s", 1},
              {"userA", userRecord("1", "hero")},
              {"userB", json::array()},
              {"record", json::array()},
              {"winner", "1"}}},
        };
        // Cuts the fixed prefix off the target, so "/index.php?/map/get" is looked up as
        // "map/get". The lock is held until the reply is built, because failing may be changed by
        // the test body.
        server.route("POST", "/index.php?/", [this](const HttpTestRequest& r) {
            std::string path = r.target.substr(std::string("/index.php?/").size());
            std::lock_guard<std::mutex> lock(mutex);
            auto it = normal.find(path);
            json usual = it == normal.end() ? json{{"s", 1}} : it->second;
            if (!failing)
                return HttpTestResponse::text(usual.dump());
            switch (*failing) {
            case Failure::TooDeep: {
                // One level past what the client reads: the reply object and 64 lists in it.
                std::string text = usual.dump();
                // Takes off the closing brace so that one more member can be added: {"s":1}
                // becomes {"s":1,"deep":[[...]]}. The leading comma needs a reply with at least
                // one member, which the normal replies have.
                text.pop_back();
                return HttpTestResponse::text(text + R"(,"deep":)" + std::string(64, '[') +
                                              std::string(64, ']') + "}");
            }
            case Failure::TooLarge:
                // The padding alone is as long as the limit, so the quotes, the braces and the
                // other members push the reply past it.
                usual["pad"] = std::string(common::SysSetting::remoteMaxReplyBytes, ' ');
                return HttpTestResponse::text(usual.dump());
            case Failure::TimeOut:
                return HttpTestResponse::never();
            case Failure::Http500:
                // The body would pass as a success, so the status alone has to make the call fail.
                return HttpTestResponse::text(R"({"s":1})", 500);
            case Failure::Garbage:
                return HttpTestResponse::text("<html>Bad Gateway</html>");
            default:
                // Serves Missing. A Refused call does not come here, since the settings then name
                // another port.
                return HttpTestResponse::text(missing.at(path).dump());
            }
        });
        useServer(server.port());

        // Takes the whole fixture and fills its module and model pointers, which the lines below
        // use.
        gametest::addModules(*this);
        auto bus = game->context()->eventDispatcher();
        // The success events are listened for as well, so a failed call that still announced a
        // success would show up in the list.
        for (const char* t :
             {mygame::UserDataEvent::LOGIN_COMPLETE, mygame::UserDataEvent::REGISTER_COMPLETE,
              mygame::UserDataEvent::LOGIN_FAIL, mygame::UserDataEvent::REGISTER_FAIL,
              mygame::UserDataEvent::TOP_RANK_UPDATE, mygame::MapDataEvent::MAP_UPDATE})
            bus->addEventListener(t, record);

        // A player on a site with a rival, and a ranking.
        users->login("hero", "pw");
        maps->getDataFromServer();
        users->getTopRank();
        ASSERT_TRUE(
            loop.waitUntil([&] { return !mynet::HttpRemoteCenter::getInstance()->busy(); }));
        // The calls under test build on these two: levelUp needs a player with experience, and the
        // fight needs user 2 as its opponent.
        ASSERT_TRUE(users->me());
        ASSERT_TRUE(users->getUserById("2"));
        events.clear();
    }

    // The modules go first, while the settings they were made with are still there. Clearing the
    // source and then resetting keeps this test's port from reaching the next test.
    void TearDown() override {
        gametest::removeModules(*this);
        mygame::ServerSettings::source = nullptr;
        mygame::ServerSettings::reset();
        resetGameState();
    }

    ShownPanels panels;

    // Everything the models hold, to compare before and after a failed call (the clock runs on).
    json state() {
        json s;
        // Walks the reflected field table, so a field added to that table is compared without a
        // change here, while a field outside it goes unnoticed.
        auto dump = [](const mkit::Reflectable& r) {
            json o;
            for (auto& f : r.fieldTable())
                o[f.name] = f.get(&r);
            return o;
        };
        for (auto& [id, u] : users->userDic())
            s["users"][id] = dump(*u);
        s["me"] = users->me() ? users->me()->user_id : "";
        for (auto& [site, m] : maps->mapDic())
            s["maps"][site] = dump(*m);
        // The address is compared, not the content, so a map replaced by an equal copy counts as a
        // change. The fight below is treated the same way.
        s["cur"] = reinterpret_cast<std::uintptr_t>(maps->curMap().get());
        s["rank"] = users->topRankCache().size();
        s["fight"] = reinterpret_cast<std::uintptr_t>(fights->fightVoCache.get());
        // These are statics outside the models. A handler that stored one of them before it found
        // the reply unusable would be caught here.
        s["settings"] = {mygame::Setting::cd, mygame::Setting::safeCd,
                         mygame::Setting::levelUpPoint, mygame::Setting::mapCreateCost,
                         mygame::Setting::fightWinEarn};
        return s;
    }
};

// One row of the table. The path must be spelled as the server sees it, because it selects the
// reply and counts the requests.
struct Call {
    const char* path;
    std::function<void(ModelFailures&)> run;
    bool hasRequiredMember;
    bool waits = false; // shows a waiting panel while the call is out
};

} // namespace

TEST_F(ModelFailures, EveryCallThatFailsClosesItsPanelShowsTheFailureAndChangesNothing) {
    // Makes a fresh map for each run, so nothing a failed run did to its object can carry over
    // into the next.
    auto newMap = [] {
        auto vo = std::make_shared<mygame::MapVo>();
        vo->name = "New";
        vo->setSite("0,1");
        return vo;
    };
    std::vector<Call> calls = {
        {"user/login", [](ModelFailures& t) { t.users->login("hero", "pw"); }, true},
        {"user/register",
         [](ModelFailures& t) { t.users->regist("neo", "pw", "http://x/p.png", "hi"); }, true},
        {"user/updateInfo", [](ModelFailures& t) { t.users->updateInfo("new words"); }, true},
        {"user/addPoint",
         [](ModelFailures& t) {
             t.users->addPoint({1, 1, 0, 0, 0});
         },
         true, true},
        {"user/levelUp", [](ModelFailures& t) { t.users->levelUp(); }, true, true},
        {"user/getTopRank", [](ModelFailures& t) { t.users->getTopRank(); }, false},
        {"user/movePosition", [](ModelFailures& t) { t.users->movePosition(400, 300); }, true},
        {"user/moveSite", [](ModelFailures& t) { t.users->moveSite("1,0"); }, true, true},
        {"map/get", [](ModelFailures& t) { t.maps->getDataFromServer(); }, true},
        {"map/refreshMap", [](ModelFailures& t) { t.maps->refreshMap(); }, true},
        {"map/add", [newMap](ModelFailures& t) { t.maps->createMap(newMap()); }, false},
        {"fight/doFight", [](ModelFailures& t) { t.fights->fight(t.users->getUserById("2")); },
         true, true},
    };
    // Set before the first snapshot, so it does not count as a change.
    users->me()->exp = 10000; // enough for a level
    // Twelve calls times seven failures, less the two Missing rows that are skipped, makes 82
    // rows. They share one fixture, so each row has to undo what it set up.
    for (const Call& call : calls) {
        for (Failure f : {Failure::Refused, Failure::TimeOut, Failure::Http500, Failure::Garbage,
                          Failure::Missing, Failure::TooDeep, Failure::TooLarge}) {
            if (f == Failure::Missing && !call.hasRequiredMember)
                continue;
            SCOPED_TRACE(std::string(call.path) + " x " + name(f));
            {
                // The inner block lets go of the lock before the call is made; the route takes the
                // same lock and could not answer while it was held.
                std::lock_guard<std::mutex> lock(mutex);
                failing = f;
            }
            if (f == Failure::Refused)
                useServer(closedPort());
            // The failure panel of the row before is still open. Without closing it, the wait
            // below could end at once and the count would not be this row's.
            common::PopCenter::getInstance()->closeAll(true);
            json before = state();
            // The server's count runs on over the rows, so the new request is recognised by the
            // count rising above this value.
            int requests = server.count("/index.php?/" + std::string(call.path));
            events.clear();
            call.run(*this);
            // The request travels in real time while the clock is virtual. Time is moved on only
            // once the server has the request, so the row tests an unanswered call and not an
            // unsent one. It is also the moment when the call is surely still out and its waiting
            // panel can be checked.
            if (f == Failure::TimeOut) {
                ASSERT_TRUE(loop.waitUntil([&] {
                    return server.count("/index.php?/" + std::string(call.path)) > requests;
                }));
                EXPECT_EQ(panels.openWaiting(), call.waits ? 1 : 0);
                loop.advance(mynet::HttpRemoteCenter::OVER_TIME);
            }
            // Both conditions are needed: a call that shows no waiting panel has none open from
            // the start, so only the count tells that the failure has arrived.
            ASSERT_TRUE(
                loop.waitUntil([&] { return panels.openWaiting() == 0 && panels.count() > 0; }));
            EXPECT_FALSE(mynet::HttpRemoteCenter::getInstance()->busy());
            EXPECT_EQ(panels.count(), 1u);
            EXPECT_EQ(panels.last(), "提示/网络连接失败，请稍后再试。");
            EXPECT_TRUE(panels.views().back()->closeble()); // the player can close it, try again
            EXPECT_EQ(state(), before);
            std::string path = call.path;
            // Login and register also report their failure on the bus; the other calls leave it to
            // the panel.
            if (path == "user/login")
                EXPECT_EQ(events, std::vector<std::string>{"loginFail"});
            else if (path == "user/register")
                EXPECT_EQ(events, std::vector<std::string>{"registerFail"});
            else
                EXPECT_TRUE(events.empty());
            // Without this the next row would be refused too, whatever failure it asked for.
            if (f == Failure::Refused)
                useServer(server.port());
        }
    }
    // The player can try again: the same calls go through once the server answers.
    {
        std::lock_guard<std::mutex> lock(mutex);
        failing.reset();
    }
    // The last row was fight/doFight, which left the event list empty, so the event waited for
    // here can only come from this call.
    maps->getDataFromServer();
    ASSERT_TRUE(loop.waitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"mapUpdate"});
}
