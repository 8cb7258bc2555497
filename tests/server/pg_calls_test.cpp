// What a call costs a PostgreSQL world: the round trips each endpoint makes to the database,
// counted by the node's own connections, so that a call that grows one more shows here.
#include "server_fixture.h"

#include "storage/storage.h"

#include <gtest/gtest.h>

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
    std::string monster = firstMonster(me.call("map/get"));
    ASSERT_FALSE(monster.empty());

    struct Row {
        const char* endpoint;
        json body;
        std::uint64_t trips;
    };
    const Row rows[] = {
        {"map/get", json::object(), 1},
        // The two fighters read, then the change as one checked save.
        {"fight/doFight", {{"user_id", monster}}, 2},
        {"fight/doFight", {{"user_id", rivalId}}, 2},
    };
    server::Storage& storage = srv.server().storage();
    for (const Row& row : rows) {
        // The first call prepares the statements on the connection; the second is what every
        // later call costs.
        ASSERT_EQ(me.call(row.endpoint, row.body)["s"], 1) << row.endpoint;
        const std::uint64_t before = storage.roundTrips();
        json reply = me.call(row.endpoint, row.body);
        EXPECT_EQ(reply["s"], 1) << row.endpoint << ": " << reply.dump();
        EXPECT_EQ(storage.roundTrips() - before, row.trips) << row.endpoint << " " << row.body;
    }
}
