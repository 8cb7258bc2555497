// A world of two nodes, each a process of its own, on PostgreSQL and the chat bus, behind HAProxy
// run with the shipped server/deploy/haproxy.cfg (the test's addresses come from the environment,
// which that file reads). One node is killed under load: the calls it held fail, every later
// call is served by the other node, nothing stored is lost or doubled, and the chat said through
// the balancer reaches the readers of both relays; a chat the kill cut off, made again through
// the balancer, hears it again.
#include "child_process.h"
#include "redis_server.h"
#include "server_fixture.h"

#include "storage/storage.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

using namespace servertest;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A node: varnok_test_node with varnok-server's options, on any free ports.
struct Node {
    Node(const std::string& db, const std::string& bus, const fs::path& pics,
         const std::string& prefix, const fs::path& log)
        : process({VARNOK_TEST_NODE_BIN, "--db", db, "--chat-bus", bus, "--http", "127.0.0.1:0",
                   "--chat", "127.0.0.1:0", "--pics", pics.string(), "--client", pics.string(),
                   "--img-prefix", prefix, "--hash-cost", "test", "--http-per-address", "100000",
                   "--chat-per-address", "100000",
                   // the balancer names each chat client in a PROXY header
                   "--trusted-proxy", "127.0.0.1"},
                  {}, log) {
        std::string said = process.readUntil("\n", 60'000);
        if (std::sscanf(said.c_str(), "ready http %d chat %d", &http, &chat) != 2)
            throw std::runtime_error("the node did not start (see " + log.string() + ")");
    }
    ChildProcess process;
    int http = 0, chat = 0;
};

// HAProxy with the shipped configuration: these nodes as node1..nodeN, the other lines off.
class Balancer {
public:
    Balancer(const fs::path& dir, int http, int chat, const std::vector<const Node*>& nodes)
        : http_(http), chat_(chat), admin_(dir / "admin.sock") {
        std::vector<std::string> env{"VARNOK_LB_HTTP=127.0.0.1:" + std::to_string(http_),
                                     "VARNOK_LB_CHAT=127.0.0.1:" + std::to_string(chat_),
                                     "VARNOK_LB_ADMIN=" + admin_.string(),
                                     // the test's descriptor limit
                                     "VARNOK_LB_MAXCONN=1000",
                                     // clear text only: the TLS fronts have tests of their own
                                     "VARNOK_LB_NO_TLS=1",
                                     // the TCP chat only
                                     "VARNOK_LB_NO_WS=1"};
        for (size_t i = 0; i < 4; ++i) {
            std::string n = "VARNOK_NODE" + std::to_string(i + 1);
            if (i < nodes.size()) {
                env.push_back(n + "_HTTP=127.0.0.1:" + std::to_string(nodes[i]->http));
                env.push_back(n + "_CHAT=127.0.0.1:" + std::to_string(nodes[i]->chat));
            } else {
                env.push_back(n + "_STATE=disabled");
            }
        }
        process_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{VARNOK_HAPROXY_BIN, "-f",
                                     (sourceDir() / "server/deploy/haproxy.cfg").string(), "-db"},
            env, dir / "haproxy.log");
        // Serving once a picture list comes back through it.
        for (int i = 0; i < 100 && !serves(); ++i)
            process_->readUntil(std::string(1, '\0'), 100); // a bounded wait for its start
        if (!serves())
            throw std::runtime_error("HAProxy did not start (see " +
                                     (dir / "haproxy.log").string() + ")");
    }
    int httpPort() const { return http_; }
    int chatPort() const { return chat_; }
    // Waits (bounded) until the balancer says `text`, e.g. that a server is down.
    bool says(const std::string& text, int timeoutMs) {
        return process_->readUntil(text, timeoutMs).find(text) != std::string::npos;
    }

    // The runtime socket's "show stat": per "backend/server" its status and sessions in all.
    struct Stat {
        std::string status;
        long long sessions = 0;
    };
    std::map<std::string, Stat> stats() const {
        std::map<std::string, Stat> out;
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", admin_.c_str());
        std::string text;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::send(fd, "show stat\n", 10, MSG_NOSIGNAL) == 10) {
            char buf[65536];
            pollfd p{fd, POLLIN, 0};
            ssize_t n = 0;
            while (::poll(&p, 1, 5000) > 0 && (n = ::recv(fd, buf, sizeof buf, 0)) > 0)
                text.append(buf, static_cast<size_t>(n));
        }
        ::close(fd);
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> f;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, ',');)
                f.push_back(cell);
            if (f.size() > 17 && f[0][0] != '#')
                out[f[0] + "/" + f[1]] = {f[17], std::atoll(f[7].c_str())};
        }
        return out;
    }

private:
    bool serves() const {
        httplib::Client c("127.0.0.1", http_);
        c.set_connection_timeout(1, 0);
        auto r = c.Get("/pics/index.json");
        return r && r->status == 200;
    }
    int http_, chat_;
    fs::path admin_;
    std::unique_ptr<ChildProcess> process_;
};

long long scalar(server::SqlConnection& db, const std::string& sql) {
    server::SqlStatement& st = db.prepare(sql);
    st.step();
    long long v = st.getInt(0);
    st.reset();
    return v;
}

struct Call {
    Clock::time_point start, end;
    bool fight = false, served = false, won = false;
    std::string failure;
};

struct Player {
    std::string name, id, cookie;
    std::vector<Call> calls;
};

} // namespace

TEST(Balancer, ANodeKilledUnderLoadLosesOnlyTheCallsItHeldAndTheChatReachesEveryRelay) {
    if (std::string(VARNOK_HAPROXY_BIN).empty())
        GTEST_SKIP() << "no haproxy (scripts/deps.sh installs it)";
    PgTestDatabase db;
    RedisServer redis;
    TempDir dir;
    writeFile(dir.path / "pics" / "players" / "hero01.png", makePng(4, 3));
    // Players name their pictures under the balancer's address.
    const int lbHttp = freeLoopbackPort(), lbChat = freeLoopbackPort();
    const std::string prefix = "http://127.0.0.1:" + std::to_string(lbHttp) + "/pics/";
    auto a = std::make_unique<Node>(db.url(), redis.url(), dir.path / "pics", prefix,
                                    dir.path / "node1.log");
    auto b = std::make_unique<Node>(db.url(), redis.url(), dir.path / "pics", prefix,
                                    dir.path / "node2.log");
    Balancer lb(dir.path, lbHttp, lbChat, {a.get(), b.get()});
    {
        auto s = lb.stats();
        for (const char* name :
             {"game_nodes/node1", "game_nodes/node2", "chat_relays/node1", "chat_relays/node2"})
            ASSERT_EQ(s[name].status.rfind("UP", 0), 0u) << name << ": " << s[name].status;
    }

    // The chat: a reader straight on each relay, a line said through the balancer.
    Peer onA(a->chat, 0, "127.0.0.2"), onB(b->chat, 0, "127.0.0.3");
    onA.send("<b>A</b>;"); // as the game's client, each announces itself at once
    onB.send("<b>B</b>;");
    auto talker = std::make_unique<Peer>(lb.chatPort());
    ASSERT_TRUE(onA.connected() && onB.connected() && talker->connected());
    std::string gotA, gotB;
    // Until both buses carry: probes (a bounded number; the sender's allowance holds them back,
    // it loses none).
    bool both = false;
    for (int i = 0; i < 40 && !both; ++i) {
        talker->send("probe;");
        gotA += onA.readUntil("probe;", 250);
        gotB += onB.readUntil("probe;", 250);
        both = gotA.find("probe;") != std::string::npos && gotB.find("probe;") != std::string::npos;
    }
    ASSERT_TRUE(both) << "the relays never shared a line: A got " << gotA << ", B got " << gotB;
    const std::string line = "<font color='#aabbcc'>[ <b>kp0</b> ]：大家好</font>";
    talker->send(line);
    talker->send("|end|");
    gotA += onA.readUntil("|end|", 10'000);
    gotB += onB.readUntil("|end|", 10'000);
    for (const std::string* got : {&gotA, &gotB}) {
        size_t first = got->find(line);
        ASSERT_NE(first, std::string::npos) << *got;
        EXPECT_EQ(got->find(line, first + 1), std::string::npos) << "once: " << *got;
    }
    // Players' chats through the balancer, spread over both relays (leastconn), each from an
    // address of its own (the PROXY header names it), so that no sender's allowance is shared.
    constexpr int kListeners = 4;
    const std::string listenerAddress[kListeners] = {"127.0.0.10", "127.0.0.11", "127.0.0.12",
                                                     "127.0.0.13"};
    std::vector<std::unique_ptr<Peer>> listeners;
    for (int i = 0; i < kListeners; ++i) {
        listeners.push_back(std::make_unique<Peer>(lb.chatPort(), 0, listenerAddress[i].c_str()));
        const std::string join = "<b>L" + std::to_string(i) + "</b>;";
        listeners.back()->send(join);
        // Its own line back: the relay behind the balancer has it among its readers (a line
        // said before that would not be its to hear).
        ASSERT_NE(listeners.back()->readUntil(join, 10'000).find(join), std::string::npos);
    }
    Peer greeter(lb.chatPort(), 0, "127.0.0.20");
    greeter.send("hello;");
    for (auto& l : listeners) {
        std::string got = l->readUntil("hello;", 10'000);
        ASSERT_NE(got.find("hello;"), std::string::npos) << got;
    }

    // The players, registered through the balancer.
    constexpr int kPlayers = 6;
    const server::Rules rules;
    std::vector<Player> players(kPlayers);
    auto conn = server::openConnection(db.url());
    for (int i = 0; i < kPlayers; ++i) {
        Client c(lb.httpPort());
        players[i].name = "kp" + std::to_string(i);
        json login = c.signUp(players[i].name, prefix);
        players[i].id = login["user"]["user_id"].get<std::string>();
        players[i].cookie = c.cookie;
        conn->execScript(
            ("UPDATE users SET ad = 5000, hp = 100000, dex = 1000 WHERE user_id = " + players[i].id)
                .c_str(),
            "make a player strong");
    }
    const long long monsters = scalar(*conn, "SELECT COUNT(*) FROM users WHERE type = '2'");

    // The load: each player calls map/get and fights a monster of his site, again and again.
    std::mutex m;
    std::condition_variable progressed;
    int calls = 0;
    std::atomic<bool> stop{false};
    std::optional<Clock::time_point> goneAt;
    Clock::time_point downAt;
    auto play = [&](Player& p) {
        Client c(lb.httpPort());
        c.cookie = p.cookie;
        std::string target;
        while (!stop) {
            Call k;
            k.fight = !target.empty();
            k.start = Clock::now();
            try {
                json r =
                    k.fight ? c.call("fight/doFight", {{"user_id", target}}) : c.call("map/get");
                k.served = r.contains("s") && r["s"] != server::code::internal;
                if (!k.served)
                    k.failure = r.dump();
                k.won = k.fight && r["s"] == 1;
                target.clear();
                if (!k.fight && k.served)
                    for (const json& u : r["userList"])
                        if (u["type"] == "2")
                            target = u["user_id"].get<std::string>();
            } catch (const std::exception& e) {
                k.failure = e.what();
                target.clear();
            }
            k.end = Clock::now();
            std::lock_guard lock(m);
            p.calls.push_back(k);
            ++calls;
            progressed.notify_all();
        }
    };
    // Calls each player began after the node was gone.
    auto callsAfter = [&](const Player& p) {
        int n = 0;
        for (const Call& k : p.calls)
            n += goneAt && k.start > *goneAt;
        return n;
    };
    std::vector<std::thread> threads;
    for (Player& p : players)
        threads.emplace_back(play, std::ref(p));
    bool loaded = false, carriedOn = false;
    Clock::time_point killedAt;
    std::map<std::string, Balancer::Stat> before;
    {
        std::unique_lock lock(m);
        loaded = progressed.wait_for(lock, std::chrono::seconds(30), [&] { return calls >= 120; });
    }
    if (loaded) {
        before = lb.stats();
        killedAt = Clock::now();
        b->process.signal(SIGKILL);
        EXPECT_GE(b->process.wait(10'000), 0);
        {
            std::lock_guard lock(m);
            goneAt = Clock::now();
        }
        // The balancer learns of it by itself: until it says so, it may still hand a call to a
        // connection to the node that was open at the kill (its idle connections are reused,
        // and a busy balancer sees their close late). From its word on, nothing goes there.
        EXPECT_TRUE(lb.says("game_nodes/node2 is DOWN", 10'000));
        std::unique_lock lock(m);
        downAt = Clock::now();
        carriedOn = progressed.wait_for(lock, std::chrono::seconds(30), [&] {
            for (const Player& p : players)
                if (callsAfter(p) < 20)
                    return false;
            return true;
        });
    }
    stop = true;
    for (std::thread& t : threads)
        t.join();
    ASSERT_TRUE(loaded) << "the players did not get going";
    ASSERT_TRUE(carriedOn) << "the players did not go on on the other node";
    EXPECT_GT(before["game_nodes/node1"].sessions, 0);
    EXPECT_GT(before["game_nodes/node2"].sessions, 0) << "the killed node had served nothing";

    int lost = 0;
    for (const Player& p : players) {
        SCOPED_TRACE(p.name);
        int won = 0, fightsFailed = 0;
        for (const Call& k : p.calls) {
            won += k.won;
            if (k.served)
                continue;
            ++lost;
            fightsFailed += k.fight;
            // Only a call the balancer gave the node before it knew the node was gone may fail,
            // and as a transport failure (no reply, or the balancer's own error page), never as
            // a game failure.
            EXPECT_TRUE(k.start < downAt && k.end > killedAt)
                << "a call begun after the balancer knew the node was down, or ended before the "
                   "kill, failed: "
                << k.failure;
            EXPECT_EQ(k.failure.find("\"s\""), std::string::npos) << k.failure;
        }
        long long gold = scalar(*conn, "SELECT gold FROM users WHERE user_id = " + p.id);
        // Each fight won was paid once; a fight cut off on its way back may have been paid too.
        EXPECT_GE(gold, rules.startGold + won * rules.fightWinEarn);
        EXPECT_LE(gold, rules.startGold + (won + fightsFailed) * rules.fightWinEarn);
        EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM users WHERE name = '" + p.name + "'"), 1);
    }
    RecordProperty("callsLostAtTheKill", lost);
    // Nothing lost or doubled: the players and monsters are all there once, ranks 1..N, every
    // session has its player.
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM users WHERE type = '1'"), kPlayers);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM users WHERE type = '2'"), monsters);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(DISTINCT rank) FROM users WHERE type = '1'"), kPlayers);
    EXPECT_EQ(scalar(*conn, "SELECT MIN(rank) FROM users WHERE type = '1'"), 1);
    EXPECT_EQ(scalar(*conn, "SELECT MAX(rank) FROM users WHERE type = '1'"), kPlayers);
    EXPECT_EQ(scalar(*conn, "SELECT COUNT(*) FROM sessions s LEFT JOIN users u ON "
                            "u.user_id = s.user_id WHERE u.user_id IS NULL"),
              0);

    // The node's relay's readers lost their chat, the other relay's readers go on hearing what is
    // said through the balancer.
    EXPECT_TRUE(onB.drainToClose());
    auto after = std::make_unique<Peer>(lb.chatPort());
    const std::string later = "<b>still here</b>";
    after->send(later);
    EXPECT_NE(onA.readUntil(later, 10'000).find(later), std::string::npos);

    // A chat that went through the balancer to the killed relay is closed; made again through
    // the same address, as the game's client and the bot do, it reaches the relay left and hears
    // what is said through the balancer, as the chats that stayed up do, each once.
    Peer news(lb.chatPort(), 0, "127.0.0.22");
    const std::string heard = "<b>news</b>";
    news.send(heard);
    int cut = 0;
    for (int i = 0; i < kListeners; ++i) {
        std::unique_ptr<Peer>& l = listeners[static_cast<size_t>(i)];
        std::string got = l->readUntil(heard, 10'000);
        if (l->closed()) {
            ++cut;
            l = std::make_unique<Peer>(lb.chatPort(), 0, listenerAddress[i].c_str());
            l->send("<b>back</b>;");
            ASSERT_NE(l->readUntil("<b>back</b>;", 10'000).find("<b>back</b>;"), std::string::npos);
        } else {
            EXPECT_NE(got.find(heard), std::string::npos) << got;
        }
    }
    EXPECT_GT(cut, 0) << "no chat through the balancer went to the killed relay";
    EXPECT_LT(cut, kListeners) << "every chat through the balancer went to the killed relay";
    const std::string again = "<b>all back</b>";
    Peer last(lb.chatPort(), 0, "127.0.0.21");
    last.send(again);
    for (auto& l : listeners) {
        std::string got = l->readUntil(again, 10'000);
        size_t first = got.find(again);
        ASSERT_NE(first, std::string::npos) << got;
        EXPECT_EQ(got.find(again, first + 1), std::string::npos) << "once: " << got;
        EXPECT_FALSE(l->closed());
    }
}
