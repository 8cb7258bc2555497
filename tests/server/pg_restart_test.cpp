// PostgreSQL really restarted under a running node (pg_ctl restart on a throw-away cluster of the
// test's own, so that the other tests' server is left alone): the node's pooled connections are
// made again by themselves, and the calls after the restart are served as before it; calls made
// while it is down wait for it.
#include "child_process.h"
#include "server_fixture.h"

#include "storage/postgresql/pg_storage.h"
#include "storage/storage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>
#include <vector>

using namespace servertest;
namespace fs = std::filesystem;

namespace {

// A cluster of scripts/pg-test.sh in a folder of its own, stopped and removed with the object.
class Cluster {
public:
    Cluster() : dir_("/tmp/varnok-pg-restart-" + std::to_string(::getpid())) {
        CommandResult r = script("start");
        if (r.status != 0)
            throw std::runtime_error("cannot start PostgreSQL: " + r.output);
        url_ = r.output.substr(0, r.output.find('\n'));
    }
    ~Cluster() { script("stop"); }
    const std::string& url() const { return url_; }
    CommandResult script(const std::string& what) const {
        return runCommand({"bash", (sourceDir() / "scripts/pg-test.sh").string(), what, dir_},
                          120'000);
    }

private:
    std::string dir_, url_;
};

// A node on a new database "world" of the cluster, on a fixed clock.
server::ServerConfig nodeConfig(const Cluster& pg, const server::Rules& rules) {
    server::openConnection(pg.url())->execScript("CREATE DATABASE world", "create the world");
    std::string world = pg.url();
    world.replace(world.find("/postgres?"), 10, "/world?");
    static TempDir dir;
    writeFile(dir.path / "players" / "hero01.png", makePng(4, 3));
    server::ServerConfig c;
    c.db = world;
    c.tables = sourceDir() / "assets";
    c.http.host = "127.0.0.1";
    c.http.port = 0;
    c.http.pics = c.http.client = dir.path;
    c.chatEnabled = false;
    c.game.rules = rules;
    c.game.hashCost = server::HashCost::Test;
    c.game.imgPrefix = server::GameConfig{}.imgPrefix;
    return c;
}

} // namespace

TEST(PgRestart, ANodeReconnectsByItselfWhenPostgreSQLRestarts) {
    Cluster pg;
    server::openConnection(pg.url())->execScript("CREATE DATABASE world", "create the world");
    std::string world = pg.url();
    world.replace(world.find("/postgres?"), 10, "/world?");
    TempDir dir;
    writeFile(dir.path / "players" / "hero01.png", makePng(4, 3));
    server::ServerConfig c;
    c.db = world;
    c.tables = sourceDir() / "assets";
    c.http.host = "127.0.0.1";
    c.http.port = 0;
    c.http.pics = c.http.client = dir.path;
    c.chatEnabled = false;
    c.game.hashCost = server::HashCost::Test;
    c.game.imgPrefix = "http://127.0.0.1:8080/";
    std::atomic<std::int64_t> nowMs{1'700'000'000'000};
    server::VarnokServer node(c, [&] { return nowMs.load(); });
    node.start();
    Client player(node.httpPort());
    player.signUp("ada", c.game.imgPrefix);
    ASSERT_TRUE(player.call("map/get").contains("userList"));

    CommandResult restarted = pg.script("restart");
    ASSERT_EQ(restarted.status, 0) << restarted.output;

    // Every call after the restart is served, reads and writes, the session made before it too.
    for (const char* endpoint : {"map/get", "user/getTopRank", "user/levelUp", "map/refreshMap"}) {
        json r = player.call(endpoint);
        EXPECT_NE(r["s"], server::code::internal) << endpoint << ": " << r.dump();
    }
    EXPECT_EQ(player.call("user/movePosition", {{"position", "10,20"}})["s"], 1);
    Client newcomer(node.httpPort());
    EXPECT_EQ(newcomer.signUp("bea", c.game.imgPrefix)["s"], 1);
    node.stop();
}

// Calls that come while PostgreSQL is down (stopped by the test, as a restart does) wait for it
// and are served once it is back: none fails. The node's wait is bounded by its setting
// (limits::kDbReconnectWaitMs); the test starts PostgreSQL again once every call is waiting.
TEST(PgRestart, CallsWhilePostgreSQLIsDownWaitForItAndAreServed) {
    server::Rules rules;
    rules.cd = 0;
    Cluster pg;
    server::VarnokServer node(nodeConfig(pg, rules), [] { return 1'700'000'000'000; });
    node.start();
    Client player(node.httpPort());
    player.signUp("cy", server::GameConfig{}.imgPrefix);
    const json site = player.call("map/get");
    std::string monster;
    for (const json& u : site["userList"])
        if (u["type"] == "2")
            monster = u["user_id"];
    ASSERT_FALSE(monster.empty());

    CommandResult paused = pg.script("pause");
    ASSERT_EQ(paused.status, 0) << paused.output;
    struct Row {
        const char* endpoint;
        json body;
    };
    const std::vector<Row> rows = {
        {"map/get", json::object()},
        {"user/getTopRank", json::object()},
        {"user/movePosition", {{"position", "10,20"}}},
        {"fight/doFight", {{"user_id", monster}}},
    };
    std::vector<json> replies(rows.size());
    std::vector<std::thread> calls;
    for (size_t i = 0; i < rows.size(); ++i)
        calls.emplace_back([&, i] {
            Client c(node.httpPort());
            c.cookie = player.cookie;
            try {
                replies[i] = c.call(rows[i].endpoint, rows[i].body);
            } catch (const std::exception& e) {
                replies[i] = {{"s", 0}, {"error", e.what()}};
            }
        });
    auto& storage = dynamic_cast<server::PgStorage&>(node.storage());
    bool allWaiting = false;
    for (long look = 0; look < 100'000'000 && !allWaiting; ++look) {
        allWaiting = storage.waitingForServer() == static_cast<int>(rows.size());
        if (!allWaiting)
            std::this_thread::yield();
    }
    EXPECT_TRUE(allWaiting) << "the calls did not wait for the database";
    CommandResult resumed = pg.script("resume");
    ASSERT_EQ(resumed.status, 0) << resumed.output;
    for (std::thread& t : calls)
        t.join();
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(replies[i]["s"], 1) << rows[i].endpoint << ": " << replies[i].dump();
    node.stop();
}

// A write whose connection breaks while its statement is under way (its backend terminated, as a
// restart or an administrator does, while it waits for a row the test keeps locked) may have been
// committed, for all the node can tell: the call fails (-500) and is not run again, so nothing is
// done twice. The next call is served on a new connection.
TEST(PgRestart, AWriteCutOffUnderWayFailsAndIsNotRunAgain) {
    server::Rules rules;
    rules.cd = 0;
    rules.safeCd = 0;
    rules.respawnSeconds = 0;
    TestServer srv(rules, false, {}, Backend::postgresql);
    Client player(srv.port());
    const std::string me = player.signUp("dee", srv.prefix())["user"]["user_id"];
    srv.setUser(me, "hp", 100000);
    std::string monster;
    const json site = player.call("map/get");
    for (const json& u : site["userList"])
        if (u["type"] == "2")
            monster = u["user_id"];
    ASSERT_FALSE(monster.empty());

    auto value = [&](const char* sql) {
        auto db = srv.connect();
        server::SqlStatement& st = db->prepare(sql);
        st.bind(1, static_cast<std::int64_t>(std::stoll(me)));
        st.step();
        std::string v = st.getText(0);
        st.reset();
        return v;
    };
    struct Row {
        const char* endpoint;
        json body;
        const char* state; // the player's row as the call would change it
    };
    const Row rows[] = {
        // The fight's checked save.
        {"fight/doFight",
         {{"user_id", monster}},
         "SELECT exp || ',' || gold FROM users WHERE user_id = ?1"},
        // A one-statement write: run twice it would spend the points twice.
        {"user/addPoint",
         {{"usedPoint", 1}, {"ad", 1}, {"ap", 0}, {"def", 0}, {"dex", 0}},
         "SELECT point || ',' || ad FROM users WHERE user_id = ?1"},
        {"user/movePosition",
         {{"position", "7,8"}},
         "SELECT pos_x || ',' || pos_y FROM users WHERE user_id = ?1"},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(player.call(row.endpoint, row.body)["s"], 1) << row.endpoint; // prepared
        const std::string before = value(row.state);

        auto lock = srv.connect();
        server::SqlTransaction tx(*lock);
        server::SqlStatement& held =
            lock->prepare("SELECT 1 FROM users WHERE user_id = ?1 FOR UPDATE");
        held.bind(1, static_cast<std::int64_t>(std::stoll(me)));
        held.run();
        held.reset();
        json reply;
        std::thread call([&] {
            Client c(srv.port());
            c.cookie = player.cookie;
            reply = c.call(row.endpoint, row.body);
        });
        // The call's statement waits for the row: its backend is ended there.
        auto watch = srv.connect();
        server::SqlStatement& cut = watch->prepare(
            "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = "
            "current_database() AND wait_event_type = 'Lock' AND pid <> pg_backend_pid()");
        long long ended = 0;
        for (long look = 0; look < 1'000'000 && ended == 0; ++look) {
            cut.step();
            ended = cut.getInt(0);
            cut.reset();
        }
        EXPECT_EQ(ended, 1) << row.endpoint << ": its statement never waited for the row";
        tx.commit(); // were the call run again, it would now go through
        call.join();
        EXPECT_EQ(reply["s"], server::code::internal) << row.endpoint << ": " << reply.dump();
        EXPECT_EQ(value(row.state), before) << row.endpoint;
        EXPECT_EQ(player.call(row.endpoint, row.body)["s"], 1) << row.endpoint << ", after";
    }
}
