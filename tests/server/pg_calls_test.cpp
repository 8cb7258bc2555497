// What a call costs a PostgreSQL world: the round trips each endpoint makes to the database,
// counted by the node's own connections, so that a call that grows one more shows here.
#include "server_fixture.h"

#include "storage/storage.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace servertest;

namespace {

server::Rules noWaiting() {
    server::Rules r;
    r.cd = 0;
    r.safeCd = 0;
    r.respawnSeconds = 0;
    return r;
}

std::string firstMonster(const json& site) {
    for (const json& u : site["userList"])
        if (u["type"] == "2")
            return u["user_id"].get<std::string>();
    return {};
}

} // namespace

TEST(PgCalls, EachCallMakesItsRoundTripsToTheDatabase) {
    TestServer srv(noWaiting(), false, {}, Backend::postgresql);
    Client me(srv.port()), rival(srv.port());
    std::string myId = me.signUp("uma", srv.prefix())["user"]["user_id"];
    std::string rivalId = rival.signUp("ivo", srv.prefix())["user"]["user_id"];
    srv.setUser(myId, "hp", 100000);
    srv.setUser(myId, "exp", 100000);
    srv.setUser(myId, "point", 100);
    srv.setUser(myId, "gold", 1000);
    std::string monster = firstMonster(me.call("map/get"));
    ASSERT_FALSE(monster.empty());

    auto newMap = [&](const char* site) {
        return json{{"name", std::string("Hill ") + site},
                    {"site", site},
                    {"info", "a hill"},
                    {"img", srv.prefix() + "maps/new.jpg"},
                    {"bgm", "1"}};
    };
    // Each row's first call prepares its statements on the connection; the second is what every
    // later call costs. The rows run in order: the walks take the player from the town to 1,1,
    // whose free neighbours 1,2 and 2,1 get the new maps.
    struct Row {
        const char* endpoint;
        json first;
        json second;
        std::uint64_t trips;
    };
    const Row rows[] = {
        {"map/get", json::object(), json::object(), 1},
        // A fight is worked out on the node (game/fight.cpp) from both fighters' rows: they are
        // read, then the change goes as one checked save.
        {"fight/doFight", {{"user_id", monster}}, {{"user_id", monster}}, 2},
        {"fight/doFight", {{"user_id", rivalId}}, {{"user_id", rivalId}}, 2},
        {"user/addPoint",
         {{"usedPoint", 2}, {"ad", 1}, {"ap", 1}, {"def", 0}, {"dex", 0}},
         {{"usedPoint", 3}, {"ad", 0}, {"ap", 1}, {"def", 1}, {"dex", 1}},
         1},
        {"user/levelUp", json::object(), json::object(), 1},
        {"user/updateInfo", {{"info", "first"}}, {{"info", "second"}}, 1},
        {"user/movePosition", {{"position", "10,20"}}, {{"position", "30,40"}}, 1},
        {"user/moveSite", {{"site", "1,0"}}, {{"site", "1,1"}}, 1},
        {"map/add", newMap("1,2"), newMap("2,1"), 1},
    };
    server::Storage& storage = srv.server().storage();
    for (const Row& row : rows) {
        json first = me.call(row.endpoint, row.first);
        ASSERT_EQ(first["s"], 1) << row.endpoint << ": " << first.dump();
        const std::uint64_t before = storage.roundTrips();
        json reply = me.call(row.endpoint, row.second);
        EXPECT_EQ(reply["s"], 1) << row.endpoint << ": " << reply.dump();
        EXPECT_EQ(storage.roundTrips() - before, row.trips) << row.endpoint << " " << row.second;
    }
}

// Calls that wait for the database (here on a row the test keeps locked) hold none of the threads
// that serve HTTP: with more of them held than the node has event threads, other players' calls
// are answered, and the held ones complete once the lock goes.
TEST(PgCalls, CallsWaitingForTheDatabaseHoldUpNoOtherCall) {
    constexpr int kEventThreads = 2;
    TestServer srv(
        {}, false, [](server::ServerConfig& c) { c.http.threads = kEventThreads; },
        Backend::postgresql);
    Client held(srv.port()), other(srv.port());
    std::string heldId = held.signUp("kit", srv.prefix())["user"]["user_id"];
    other.signUp("lea", srv.prefix());
    constexpr int kHeld = 2 * kEventThreads;

    auto lock = srv.connect();
    server::SqlTransaction tx(*lock);
    server::SqlStatement& row = lock->prepare("SELECT 1 FROM users WHERE user_id = ?1 FOR UPDATE");
    row.bind(1, heldId);
    row.run();
    row.reset();

    std::vector<json> replies(static_cast<size_t>(kHeld));
    std::vector<std::thread> calls;
    for (int i = 0; i < kHeld; ++i)
        calls.emplace_back([&, i] {
            Client c(srv.port());
            c.cookie = held.cookie;
            try {
                replies[static_cast<size_t>(i)] =
                    c.call("user/movePosition", {{"position", std::to_string(i) + ",5"}});
            } catch (const std::exception& e) {
                replies[static_cast<size_t>(i)] = {{"s", 0}, {"error", e.what()}};
            }
        });
    // Every one of them reaches the database and waits for the row there.
    auto watch = srv.connect();
    server::SqlStatement& waiting = watch->prepare(
        "SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND pid <> pg_backend_pid()");
    bool allWaiting = false;
    for (int look = 0; look < 100'000 && !allWaiting; ++look) {
        waiting.step();
        allWaiting = waiting.getInt(0) >= kHeld;
        waiting.reset();
    }
    EXPECT_TRUE(allWaiting) << "not every held call reached the database";

    for (const char* endpoint : {"map/get", "user/getTopRank", "map/refreshMap"})
        EXPECT_EQ(other.call(endpoint)["s"], 1) << endpoint;
    EXPECT_EQ(other.call("user/movePosition", {{"position", "7,7"}})["s"], 1);

    tx.commit();
    for (std::thread& t : calls)
        t.join();
    for (const json& r : replies)
        EXPECT_EQ(r["s"], 1) << r.dump();
}

// Many players on one monster, on four nodes at once: checked saves race, and a call whose save
// found the monster changed runs again with the rows locked, so that every fight is served.
TEST(PgCalls, ManyPlayersOnOneMonsterAreAllServed) {
    TestServer srv(noWaiting(), false, {}, Backend::postgresql);
    const int ports[] = {srv.port(), srv.addNode().httpPort(), srv.addNode().httpPort(),
                         srv.addNode().httpPort()};
    constexpr int kPlayers = 24;
    constexpr int kFights = 30;
    std::vector<std::string> cookies;
    std::string monster;
    for (int i = 0; i < kPlayers; ++i) {
        Client c(srv.port());
        std::string id = c.signUp("mob" + std::to_string(i), srv.prefix())["user"]["user_id"];
        srv.setUser(id, "hp", 100000);
        cookies.push_back(c.cookie);
        if (monster.empty())
            monster = firstMonster(c.call("map/get"));
    }
    std::vector<std::vector<int>> codes(kPlayers);
    std::vector<std::thread> players;
    for (int i = 0; i < kPlayers; ++i)
        players.emplace_back([&, i] {
            Client c(ports[i % 4]);
            c.cookie = cookies[static_cast<size_t>(i)];
            for (int f = 0; f < kFights; ++f)
                codes[static_cast<size_t>(i)].push_back(
                    c.call("fight/doFight", {{"user_id", monster}})["s"].get<int>());
        });
    for (std::thread& t : players)
        t.join();
    for (const auto& list : codes)
        for (int code : list)
            EXPECT_EQ(code, 1);
}
