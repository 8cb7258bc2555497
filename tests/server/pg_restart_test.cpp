// PostgreSQL really restarted under a running node (pg_ctl restart on a throw-away cluster of the
// test's own, so that the other tests' server is left alone): the node's pooled connections are
// made again by themselves, and the calls after the restart are served as before it.
#include "child_process.h"
#include "server_fixture.h"

#include "storage/storage.h"

#include <gtest/gtest.h>

#include <unistd.h>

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
