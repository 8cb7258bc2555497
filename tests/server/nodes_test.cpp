// Several nodes of one world on one PostgreSQL database: any node answers any session, the same
// challenge sent to two nodes at once is one fight, ranks stay a ranking when fights cross nodes,
// nodes starting together seed the world once, and a node stopped under load loses only the
// requests it held.
#include "server_fixture.h"

#include "storage/storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <thread>

using namespace servertest;

namespace {

constexpr const char* kPassword = "5f4dcc3b5aa765d61d8327deb882cf99";

std::string idOf(const json& login) {
    return login["user"]["user_id"].get<std::string>();
}

std::vector<json> monstersIn(const json& content) {
    std::vector<json> out;
    for (const json& u : content["userList"])
        if (u["type"] == "2")
            out.push_back(u);
    return out;
}

void makeStrong(TestServer& srv, const std::string& id) {
    srv.setUser(id, "ad", 5000);
    srv.setUser(id, "hp", 100000);
    srv.setUser(id, "dex", 1000);
}

long long scalar(server::SqlConnection& db, const std::string& sql) {
    server::SqlStatement& st = db.prepare(sql);
    st.step();
    long long v = st.getInt(0);
    st.reset();
    return v;
}

// The players' ranks are exactly 1..N.
void expectRanking(TestServer& srv) {
    auto db = srv.connect();
    long long players = scalar(*db, "SELECT COUNT(*) FROM users WHERE type = '1'");
    long long distinct = scalar(*db, "SELECT COUNT(DISTINCT rank) FROM users WHERE type = '1'");
    EXPECT_EQ(distinct, players);
    EXPECT_EQ(scalar(*db, "SELECT MIN(rank) FROM users WHERE type = '1'"), 1);
    EXPECT_EQ(scalar(*db, "SELECT MAX(rank) FROM users WHERE type = '1'"), players);
}

// Runs both calls at the same moment, each on a thread of its own.
std::pair<json, json> atOnce(Client& a, const std::string& ea, json ba, Client& b,
                             const std::string& eb, json bb) {
    std::atomic<int> ready{0};
    json ra, rb;
    auto go = [&](Client& c, const std::string& e, json& body, json& out) {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        out = c.call(e, body);
    };
    std::thread ta([&] { go(a, ea, ba, ra); });
    std::thread tb([&] { go(b, eb, bb, rb); });
    ta.join();
    tb.join();
    return {ra, rb};
}

// One column of a user as it stands in the database.
long long column(TestServer& srv, const std::string& userId, const char* name) {
    auto db = srv.connect();
    server::SqlStatement& st =
        db->prepare(std::string("SELECT ") + name + " FROM users WHERE user_id = ?1");
    st.bind(1, static_cast<std::int64_t>(std::stoll(userId)));
    long long v = st.step() ? st.getInt(0) : -1;
    st.reset();
    return v;
}

server::Rules noWaiting() {
    server::Rules r;
    r.cd = 0;
    r.safeCd = 0;
    r.respawnSeconds = 0;
    return r;
}

} // namespace

TEST(Nodes, TheSameChallengeOnTwoNodesAtOnceIsOneFight) {
    TestServer srv({}, false, {}, Backend::postgresql);
    server::VarnokServer& other = srv.addNode();
    const server::Rules& rules = srv.server().game().rules();
    Client onA(srv.port());
    std::string me = idOf(onA.signUp("una", srv.prefix()));
    makeStrong(srv, me);
    // The session made on one node is known to the other.
    Client onB(other.httpPort());
    onB.cookie = onA.cookie;
    ASSERT_TRUE(onB.call("map/get").contains("userList"));

    constexpr int kRounds = 30;
    for (int round = 0; round < kRounds; ++round) {
        json target = monstersIn(onA.call("map/get"))[0];
        json body{{"user_id", target["user_id"]}};
        auto [ra, rb] = atOnce(onA, "fight/doFight", body, onB, "fight/doFight", body);
        std::multiset<int> codes{ra["s"].get<int>(), rb["s"].get<int>()};
        EXPECT_EQ(codes.count(1), 1u) << "round " << round << ": " << ra.dump() << rb.dump();
        EXPECT_EQ(codes.count(server::code::coolingDown), 1u) << ra.dump() << rb.dump();
        srv.advance(rules.cd + rules.respawnSeconds);
    }
    json after = onB.call("user/login", {{"name", "una"}, {"password", kPassword}})["user"];
    EXPECT_EQ(after["mapPoint"], rules.startGold + kRounds * rules.fightWinEarn);
}

// A write of the player's own row (each one statement on the database: it changes him only where
// the call's checks hold) sent to two nodes at once is made once; the other call is refused for
// what the first left, as on one node.
TEST(Nodes, TheSameWriteOnTwoNodesAtOnceIsMadeOnce) {
    TestServer srv({}, false, {}, Backend::postgresql);
    server::VarnokServer& other = srv.addNode();
    const server::Rules& rules = srv.server().game().rules();
    const int need = srv.server().game().tables().expToLeave(1);
    Client onA(srv.port()), rivalOnB(other.httpPort());
    std::string me = idOf(onA.signUp("ada", srv.prefix()));
    std::string rival = idOf(rivalOnB.signUp("bob", srv.prefix()));
    Client onB(other.httpPort());
    onB.cookie = onA.cookie;
    ASSERT_EQ(onA.call("user/moveSite", {{"site", "1,0"}})["s"], 1);
    ASSERT_EQ(rivalOnB.call("user/moveSite", {{"site", "1,0"}})["s"], 1);
    srv.advance(rules.cd);

    const json twoPoints{{"usedPoint", 2}, {"ad", 2}, {"ap", 0}, {"def", 0}, {"dex", 0}};
    auto newMap = [&](const std::string& site) {
        return json{{"name", "山 " + site},
                    {"site", site},
                    {"info", "hills"},
                    {"img", srv.prefix() + "maps/new.jpg"},
                    {"bgm", "0"}};
    };
    struct Row {
        const char* what;
        std::function<void(int round)> scene;
        Client& second; // the first call is always onA's
        std::string endpoint;
        std::function<json(int round)> body;
        int refused;
        std::function<void(int round)> after;
    };
    const Row rows[] = {
        {"points: 3 free, 2 spent twice", [&](int) { srv.setUser(me, "point", 3); }, onB,
         "user/addPoint", [&](int) { return twoPoints; }, server::code::notEnoughPoints,
         [&](int) { EXPECT_EQ(column(srv, me, "point"), 1); }},
        {"level up with the experience for one",
         [&](int) {
             srv.setUser(me, "level", 1);
             srv.setUser(me, "exp", need);
         },
         onB, "user/levelUp", [&](int) { return json::object(); }, server::code::cannotLevelUp,
         [&](int) {
             EXPECT_EQ(column(srv, me, "level"), 2);
             EXPECT_EQ(column(srv, me, "exp"), 0);
         }},
        {"a walk, then the cool-down", [&](int) { srv.advance(rules.cd); }, onB, "user/moveSite",
         [&](int round) {
             return json{{"site", round % 2 ? "1,0" : "0,0"}};
         },
         server::code::coolingDown,
         [&](int round) { EXPECT_EQ(column(srv, me, "site_x"), round % 2 ? 1 : 0); }},
        // Two players next to the same free site: one map, paid once.
        {"one new map on a free site",
         [&](int) {
             srv.setUser(me, "gold", rules.mapCreateCost);
             srv.setUser(rival, "gold", rules.mapCreateCost);
         },
         rivalOnB, "map/add", [&](int round) { return newMap("1,-" + std::to_string(round + 1)); },
         server::code::siteTaken,
         [&](int) {
             EXPECT_EQ(column(srv, me, "gold") + column(srv, rival, "gold"), rules.mapCreateCost);
         }},
    };
    constexpr int kRounds = 8;
    for (const Row& row : rows) {
        for (int round = 0; round < kRounds; ++round) {
            row.scene(round);
            auto [ra, rb] = atOnce(onA, row.endpoint, row.body(round), row.second, row.endpoint,
                                   row.body(round));
            std::multiset<int> codes{ra["s"].get<int>(), rb["s"].get<int>()};
            EXPECT_EQ(codes.count(1), 1u)
                << row.what << ", round " << round << ": " << ra.dump() << " " << rb.dump();
            EXPECT_EQ(codes.count(row.refused), 1u) << row.what << ": " << ra.dump() << rb.dump();
            row.after(round);
            if (row.endpoint == "map/add") {
                // Both walk on to the new site, whose next site south is free.
                srv.advance(rules.cd);
                const std::string site = "1,-" + std::to_string(round + 1);
                ASSERT_EQ(onA.call("user/moveSite", {{"site", site}})["s"], 1);
                ASSERT_EQ(rivalOnB.call("user/moveSite", {{"site", site}})["s"], 1);
            }
        }
    }
}

TEST(Nodes, TwoPlayersOnTwoNodesBeatOneMonsterOnceAndRanksStayARanking) {
    TestServer srv({}, false, {}, Backend::postgresql);
    server::VarnokServer& other = srv.addNode();
    const server::Rules& rules = srv.server().game().rules();
    Client a(srv.port()), b(other.httpPort());
    std::string ia = idOf(a.signUp("vic", srv.prefix()));
    std::string ib = idOf(b.signUp("wes", srv.prefix()));
    makeStrong(srv, ia);
    makeStrong(srv, ib);
    for (int round = 0; round < 10; ++round) {
        json target = monstersIn(a.call("map/get"))[0];
        json body{{"user_id", target["user_id"]}};
        auto [ra, rb] = atOnce(a, "fight/doFight", body, b, "fight/doFight", body);
        std::multiset<int> codes{ra["s"].get<int>(), rb["s"].get<int>()};
        EXPECT_EQ(codes, (std::multiset<int>{server::code::monsterBeaten, 1}))
            << ra.dump() << rb.dump();
        srv.advance(rules.cd + rules.respawnSeconds);
    }
    int gold = a.call("user/login", {{"name", "vic"}, {"password", kPassword}})["user"]["mapPoint"]
                   .get<int>() +
               b.call("user/login", {{"name", "wes"}, {"password", kPassword}})["user"]["mapPoint"]
                   .get<int>();
    EXPECT_EQ(gold, 2 * rules.startGold + 10 * rules.fightWinEarn);

    // Each challenges the other at the same moment, on different nodes, many times: whoever
    // wins, the two ranks stay 1 and 2, and no transaction is left failing.
    srv.setUser(ib, "ad", 10);
    srv.setUser(ib, "hp", 100);
    for (int round = 0; round < 20; ++round) {
        auto [ra, rb] =
            atOnce(a, "fight/doFight", {{"user_id", ib}}, b, "fight/doFight", {{"user_id", ia}});
        for (const json& r : {ra, rb})
            EXPECT_TRUE(r["s"] == 1 || r["s"] == server::code::targetProtected ||
                        r["s"] == server::code::coolingDown)
                << r.dump();
        expectRanking(srv);
        srv.advance(rules.safeCd + rules.cd);
    }
}

TEST(Nodes, NodesStartingTogetherOnAnEmptyDatabaseSeedTheWorldOnce) {
    PgTestDatabase db;
    TempDir dir;
    std::vector<std::unique_ptr<server::VarnokServer>> nodes(3);
    std::vector<std::thread> starts;
    std::atomic<int> failures{0};
    for (auto& node : nodes)
        starts.emplace_back([&] {
            server::ServerConfig c;
            c.db = db.url();
            c.tables = sourceDir() / "assets";
            c.http.host = "127.0.0.1";
            c.http.pics = dir.path;
            c.http.client = dir.path;
            c.chatEnabled = false;
            c.game.hashCost = server::HashCost::Test;
            try {
                node = std::make_unique<server::VarnokServer>(
                    c, [] { return std::int64_t{1'700'000'000'000}; });
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                ++failures;
            }
        });
    for (std::thread& t : starts)
        t.join();
    ASSERT_EQ(failures, 0);
    auto conn = server::openConnection(db.url());
    long long maps = scalar(*conn, "SELECT COUNT(*) FROM maps");
    EXPECT_GE(maps, 5);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(DISTINCT (site_x, site_y)) FROM maps"), maps);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM users WHERE type = '2'"), 3 * maps);
}

TEST(Nodes, ANodeStoppedUnderLoadLosesOnlyTheRequestsItHeld) {
    TestServer srv(noWaiting(), false, {}, Backend::postgresql);
    server::VarnokServer& doomed = srv.addNode();
    const server::Rules& rules = srv.server().game().rules();
    constexpr int kPlayers = 4;
    constexpr int kFights = 60;
    struct Player {
        std::string name, id, cookie;
        int won = 0, lostInTransport = 0, other = 0;
    };
    std::vector<Player> players(kPlayers);
    for (int i = 0; i < kPlayers; ++i) {
        Client c(srv.port());
        players[i].name = "load" + std::to_string(i);
        players[i].id = idOf(c.signUp(players[i].name, srv.prefix()));
        players[i].cookie = c.cookie;
        makeStrong(srv, players[i].id);
    }
    std::atomic<bool> stopped{false};
    std::atomic<int> fightsDone{0};
    auto play = [&](Player& p) {
        // Every player starts on the node that is going to stop, and goes over to the other
        // once it does, as the balancer sends him there.
        auto on = std::make_unique<Client>(doomed.httpPort());
        on->cookie = p.cookie;
        bool moved = false;
        for (int i = 0; i < kFights; ++i) {
            try {
                auto ms = monstersIn(on->call("map/get"));
                json r = on->call("fight/doFight", {{"user_id", ms[i % ms.size()]["user_id"]}});
                if (r["s"] == 1)
                    ++p.won;
                else
                    ++p.other;
            } catch (const std::runtime_error&) {
                ++p.lostInTransport;
                if (!moved && stopped) {
                    moved = true;
                    on = std::make_unique<Client>(srv.port());
                    on->cookie = p.cookie;
                }
            }
            ++fightsDone;
        }
    };
    std::vector<std::thread> threads;
    for (Player& p : players)
        threads.emplace_back(play, std::ref(p));
    while (fightsDone < kPlayers * kFights / 3) {
        std::this_thread::yield();
    }
    stopped = true;
    doomed.stop();
    for (std::thread& t : threads)
        t.join();

    auto db = srv.connect();
    int won = 0;
    for (const Player& p : players) {
        won += p.won;
        EXPECT_EQ(p.other, 0) << p.name;
        // Only what was in flight on the stopped node is lost: one call per player, two at most
        // (the map/get and the fight both cut off).
        EXPECT_LE(p.lostInTransport, 2) << p.name;
        long long gold = scalar(*db, "SELECT gold FROM users WHERE user_id = " + p.id);
        // Each fight won paid once; a fight cut off on its way back may have been paid too.
        EXPECT_GE(gold, rules.startGold + p.won * rules.fightWinEarn) << p.name;
        EXPECT_LE(gold, rules.startGold + (p.won + p.lostInTransport) * rules.fightWinEarn)
            << p.name;
    }
    EXPECT_GT(won, kPlayers * kFights / 2);
    expectRanking(srv);
}

TEST(Nodes, ANodeReconnectsWhenTheDatabaseDropsItsConnections) {
    TestServer srv({}, false, {}, Backend::postgresql);
    Client c(srv.port());
    c.signUp("ada", srv.prefix());
    ASSERT_TRUE(c.call("map/get").contains("userList"));
    // What a restart of PostgreSQL does to the node's pooled connections.
    auto admin = srv.connect();
    admin->execScript("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                      "WHERE datname = current_database() AND pid <> pg_backend_pid()",
                      "end the node's connections");
    for (const char* endpoint : {"map/get", "user/getTopRank", "user/levelUp", "map/get"}) {
        json r = c.call(endpoint);
        EXPECT_NE(r["s"], server::code::internal) << endpoint << ": " << r.dump();
    }
    EXPECT_EQ(c.call("user/movePosition", {{"position", "10,20"}})["s"], 1);
}
