// Load and fault trials of varnok-server (see --help): many players at once, hostile
// connections, an endless chunked body, and a crowded chat relay. It drives a server started in
// this process on loopback ports with a temp database, or a running one (--url, --chat).
#include "latency_stats.h"
#include "load_options.h"
#include "varnok_server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef VARNOK_SOURCE_DIR
// Without a definition from the build, the assets folder is looked for under the working
// directory.
#define VARNOK_SOURCE_DIR "."
#endif

namespace {

using SteadyClock = std::chrono::steady_clock;
using nlohmann::json;
namespace fs = std::filesystem;

const char* kPassword = "5f4dcc3b5aa765d61d8327deb882cf99";

double msSince(SteadyClock::time_point t0) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - t0).count();
}

// Where the load is sent. LocalServer::target() fills it for a server in this process; main()
// fills it from --url and --chat for a running one. imgPrefix is what the portrait address of a
// new player starts with.
struct Target {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string chatHost = "127.0.0.1";
    int chatPort = 0;
    std::string imgPrefix;
};

// Splits at the last colon: "HOST:8080" gives HOST and 8080. A port that is not a number becomes 0
// through atoi and is refused, as is an empty host. With a colon present, host and port are
// written even when the result is false, so a caller must not use them then.
bool splitHostPort(const std::string& text, std::string& host, int& port) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    host = text.substr(0, colon);
    port = std::atoi(text.c_str() + colon + 1);
    return !host.empty() && port > 0;
}

// A server in this process with the rules of a load trial: no cool-downs, no protection, no
// respawn time, so that every fight is computed; no per-address caps (every client is 127.0.0.1).
class LocalServer {
public:
    LocalServer(const bench::LoadOptions& o, const std::string& host, int port) {
        std::string tmpl = (fs::temp_directory_path() / "varnok-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        fs::create_directories(dir_ / "pics" / "players");
        // The portraits the bench's players and varnok-bot's bots (hero01 to hero12) name; only
        // their presence is checked.
        for (int i = 1; i <= 12; ++i)
            std::ofstream(dir_ / "pics" / "players" /
                          ((i < 10 ? "hero0" : "hero") + std::to_string(i) + ".png"))
                << "png";
        server::ServerConfig c;
        c.db = dir_ / "bench.db";
        // Several nodes of one world (bench/scale): a shared PostgreSQL and chat bus.
        if (const char* url = std::getenv("VARNOK_BENCH_DB"))
            c.db = url;
        if (const char* bus = std::getenv("VARNOK_BENCH_CHAT_BUS")) {
            if (auto redis = server::parseRedisUrl(bus)) {
                server::ChatBusConfig b;
                b.redis = *redis;
                c.chatBus = b;
            }
        }
        // Behind the balancer of bench/scale: its PROXY headers name the chat's clients.
        if (const char* proxy = std::getenv("VARNOK_BENCH_TRUSTED_PROXY"))
            c.chat.trustedProxies = {proxy};
        c.tables = fs::path(VARNOK_SOURCE_DIR) / "assets";
        c.http.host = c.chat.host = host;
        c.http.port = port;
        c.chat.port = port == 0 ? 0 : port + 1;
        c.http.pics = dir_ / "pics";
        c.http.threads = o.threads;
        if (const char* nice = std::getenv("VARNOK_BENCH_HASH_NICE"))
            c.http.hashNice = std::atoi(nice);
        if (const char* n = std::getenv("VARNOK_BENCH_HASH_THREADS"))
            c.http.hashThreads = std::atoi(n);
        c.http.perAddress = 100000;
        c.http.maxConnections = 100000;
        c.chat.perAddress = 100000;
        c.chat.maxConnections = 100000;
        c.chat.addressBurstBytes = c.chat.addressBytesPerSecond = 1e12;
        c.game.hashCost =
            o.interactiveHash ? server::HashCost::Interactive : server::HashCost::Test;
        c.game.imgPrefix = "http://" + host + ":" + std::to_string(port) + "/pics/";
        // Behind a balancer the players name pictures under its address.
        if (const char* prefix = std::getenv("VARNOK_BENCH_IMG_PREFIX"))
            c.game.imgPrefix = prefix;
        c.game.rules.cd = 0;
        c.game.rules.safeCd = 0;
        c.game.rules.respawnSeconds = 0;
        server_ = std::make_unique<server::VarnokServer>(c, server::systemClock());
        server_->start();
        prefix_ = c.game.imgPrefix;
    }
    ~LocalServer() {
        server_->stop();
        server_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    Target target() const {
        Target t;
        t.port = server_->httpPort();
        t.chatPort = server_->chatPort();
        // With port 0 the prefix was fixed before the port was known; pictures are only checked
        // by path, so the prefix of the configuration is what registration must use.
        t.imgPrefix = prefix_;
        return t;
    }

private:
    fs::path dir_;
    std::string prefix_;
    std::unique_ptr<server::VarnokServer> server_;
};

// One player's keep-alive HTTP connection, timing each call.
class Player {
public:
    // The connection and the session cookie belong to one player, and nothing here locks them, so
    // a Player is used by one thread at a time. The stats are held by reference and must outlive
    // it.
    Player(const Target& t, bench::LatencyStats& stats) : http_(t.host, t.port), stats_(stats) {
        http_.set_keep_alive(true);
        http_.set_tcp_nodelay(true);
        http_.set_connection_timeout(15, 0);
        http_.set_read_timeout(15, 0);
        http_.set_write_timeout(15, 0);
    }

    // The reply, or none after a failure or a time-out (counted). `expected` lists the s <= 0
    // values the game gives in play; any other is a failure. `label` names the row.
    std::optional<json> call(const std::string& endpoint, json body,
                             std::initializer_list<int> expected = {}, std::string label = {}) {
        if (label.empty())
            label = endpoint;
        // The body was taken by value, so this addition does not reach the caller's object.
        body["randomSeed"] = 0.5;
        httplib::Headers h;
        if (!cookie_.empty())
            h.emplace("Cookie", cookie_);
        auto t0 = SteadyClock::now();
        auto res = http_.Post(("/index.php?/" + endpoint).c_str(), h, body.dump(), "text/xml");
        double ms = msSince(t0);
        if (!res) {
            // These errors do not tell a silent server from a broken connection, so the time
            // decides: the limits are 15 s, and 14 s or more counts as a time-out. A reset after 3
            // ms is a failure.
            if (res.error() == httplib::Error::Read || res.error() == httplib::Error::Write ||
                res.error() == httplib::Error::Connection)
                ms >= 14000 ? stats_.timeout(label) : stats_.failure(label);
            else
                stats_.failure(label);
            return std::nullopt;
        }
        // A reply over 4096 bytes that begins with its code is skimmed. Others are parsed with
        // exceptions off, so bad JSON comes back as a discarded value and is caught by the next
        // test.
        json r = res->body.size() > 4096 && res->body.rfind("{\"s\":", 0) == 0
                     ? skim(res->body)
                     : json::parse(res->body, nullptr, false);
        if (res->status != 200 || r.is_discarded() || !r.is_object() || !r.contains("s") ||
            !r["s"].is_number()) {
            stats_.failure(label);
            return std::nullopt;
        }
        // Recorded before the code is looked at, so a refused call still counts as a request with
        // its latency. Replies that failed the test above leave no sample.
        stats_.add(label, ms);
        int s = r["s"].get<int>();
        if (s <= 0) {
            if (std::find(expected.begin(), expected.end(), s) != expected.end())
                stats_.refusal(label);
            else
                stats_.failure(label);
        }
        // Keeps the name and value and drops the attributes: "sid=abc; Path=/" becomes "sid=abc".
        // A reply without the header leaves the earlier cookie in place, so the login carries over
        // to later calls.
        std::string sc = res->get_header_value("Set-Cookie");
        if (!sc.empty())
            cookie_ = sc.substr(0, sc.find(';'));
        return r;
    }

private:
    // A big site reply, read only as far as the load needs it (its code and the user ids), so
    // that the load client's own parsing does not set the pace.
    static json skim(const std::string& body) {
        // The first five characters are {"s": and atoi stops at the first character after the
        // number, so {"s":1,"x":2} gives 1. The caller has checked that the body starts this way.
        json r{{"s", std::atoi(body.c_str() + 5)}, {"userList", json::array()}};
        const std::string key = "\"user_id\":\"";
        // Each search starts behind the last key found, and the id runs to the next quote. The
        // result has the same shape as a parsed reply, so play() reads userList in one way for
        // both.
        for (size_t at = body.find(key); at != std::string::npos; at = body.find(key, at)) {
            at += key.size();
            r["userList"].push_back({{"user_id", body.substr(at, body.find('"', at) - at)}});
        }
        return r;
    }

    httplib::Client http_;
    std::string cookie_;
    bench::LatencyStats& stats_;
};

// Part of a player's name, made of the process id and the clock, so that runs against the same
// running server are unlikely to ask for a name already taken.
std::string runTag() {
    return std::to_string(static_cast<long>(::getpid()) % 10000) + "x" +
           std::to_string(std::chrono::system_clock::now().time_since_epoch().count() % 100000);
}

bool registerPlayer(Player& p, const Target& t, const std::string& name) {
    auto r = p.call("user/register", {{"name", name},
                                      {"password", kPassword},
                                      {"img", t.imgPrefix + "players/hero01.png"},
                                      {"info", ""}});
    // A missing reply and a reply without a positive code both mean not registered; the stats of
    // the Player have already counted which it was.
    return r && r->value("s", 0) > 0;
}

// Logs in; a login the server refuses as busy (-503) is counted as refused and tried again after
// the pause its reply asks for, as a player told "try again" does, for at most a minute.
std::string loginPlayer(Player& p, const std::string& name, const std::string& label = {}) {
    constexpr int kBusy = -503;
    for (int attempt = 0;; ++attempt) {
        auto r = p.call("user/login", {{"name", name}, {"password", kPassword}}, {kBusy}, label);
        // Attempts 0 to 29 each wait 2 s, 60 s of pauses in all. A refusal on attempt 30 falls
        // through to the empty result. Passing kBusy as expected keeps these replies out of the
        // failures.
        if (r && r->value("s", 0) == kBusy && attempt < 30) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            continue;
        }
        if (!r || r->value("s", 0) <= 0)
            return {};
        // The user's id; a reply without one gives an empty text, which callers treat as a failed
        // login.
        return r->value("user", json::object()).value("user_id", "");
    }
}

// ---- play ------------------------------------------------------------------------------

// CPU seconds (user + system) a process has used so far; 0: this one.
double cpuSeconds(int pid) {
    // A process that has ended or cannot be read leaves the text empty, and the result is then 0.
    std::ifstream in("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')'); // the name may hold spaces
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double ticks = 0;
    // The text after the name starts at field 3, so counting starts there too; fields 14 and 15
    // are the user and system time in clock ticks. At 100 ticks a second, 200 + 50 ticks give 2.5
    // s.
    for (int i = 3; i <= 15 && fields >> f; ++i)
        if (i == 14 || i == 15)
            ticks += std::atof(f.c_str());
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Spreads the players over the eight sites of the seeded world (town, its four neighbours and
// three sites two steps away), as players spread out in a game; a server whose cool-downs are
// not 0 refuses the walk and the player stays in the town.
void walk(Player& p, int i) {
    static const std::vector<std::vector<const char*>> routes = {
        {},      {"1,0"},        {"-1,0"},       {"0,-1"},
        {"0,1"}, {"1,0", "1,1"}, {"1,0", "2,0"}, {"-1,0", "-1,-1"}};
    // The route is picked by i % 8 and walked in order: player 5 goes to 1,0 and then 1,1, and
    // player 8 stays in the town like player 0. The two listed codes count as refusals, not
    // failures.
    for (const char* site : routes[static_cast<size_t>(i) % routes.size()])
        p.call("user/moveSite", {{"site", site}}, {-101, -11}, "user/moveSite (setup)");
}

int play(const bench::LoadOptions& o, const Target& t) {
    // Registrations are counted in `setup`. The players below hold `stats`, so their setup logins
    // and walks go there, under labels ending in "(setup)" that keep them apart from the measured
    // rows.
    bench::LatencyStats setup, stats;
    const std::string tag = runTag();
    // Indexes below o.clients are the players that play; the rest are registered now and log in
    // later, in the storm.
    const int total = o.clients + o.logins;
    std::vector<std::unique_ptr<Player>> players;
    for (int i = 0; i < total; ++i)
        players.push_back(std::make_unique<Player>(t, stats));
    std::vector<std::string> ids(static_cast<size_t>(total));
    // Everybody registers, the players log in: not measured, and a few at a time, so that the
    // setup does not queue more hashing than the 15 s time-out allows.
    {
        // next++ hands each index to one of at most eight threads. A thread writes only the slot
        // of its own index, so `ids` and `players` need no lock.
        std::atomic<int> next{0};
        std::vector<std::thread> th;
        for (int k = 0; k < std::min(total, 8); ++k)
            th.emplace_back([&] {
                // One connection registers many names, but each login goes through the player's
                // own connection, because the cookie it brings is needed there during the run.
                Player p(t, setup);
                for (int i = next++; i < total; i = next++) {
                    std::string name = "b" + tag + "_" + std::to_string(i);
                    if (registerPlayer(p, t, name) && i < o.clients) {
                        Player& me = *players[static_cast<size_t>(i)];
                        ids[static_cast<size_t>(i)] = loginPlayer(me, name, "user/login (setup)");
                        walk(me, i);
                    }
                }
            });
        for (auto& x : th)
            x.join();
    }
    std::printf("setup: %d registered (%ld failed, %ld timed out)\n", total, setup.failures(),
                setup.timeouts());
    std::atomic<int> loggingIn{0};
    std::atomic<long> fights{0};
    // Read after the setup, so that the registrations and logins above do not count as work of the
    // run.
    const double clientCpu0 = cpuSeconds(0), serverCpu0 = o.serverPid ? cpuSeconds(o.serverPid) : 0;
    auto start = SteadyClock::now();
    // The clock counts in whole ticks and a double does not convert to them by itself, hence the
    // cast; it keeps fractions of a second such as 0.2.
    auto deadline = start + std::chrono::duration_cast<SteadyClock::duration>(
                                std::chrono::duration<double>(o.seconds));
    std::vector<std::thread> th;
    for (int i = 0; i < o.clients; ++i) {
        th.emplace_back([&, i] {
            Player& p = *players[static_cast<size_t>(i)];
            const std::string me = ids[static_cast<size_t>(i)];
            // Starting at the player's own index spreads the first targets, so players on one site
            // do not all begin with the same opponent.
            size_t turn = static_cast<size_t>(i);
            // Seeded by the index, so a player draws the same row of pauses in every run.
            std::mt19937 rnd(static_cast<unsigned>(i) + 1);
            // The average is thinkMs: 500 gives pauses from 250 to 750 ms. With 0 both bounds are
            // 0 and nothing is drawn from it.
            std::uniform_real_distribution<double> pace(0.5 * o.thinkMs, 1.5 * o.thinkMs);
            // A player's pause between two calls, ended early by the end of the run.
            auto think = [&] {
                if (o.thinkMs > 0)
                    std::this_thread::sleep_until(std::min(
                        deadline, SteadyClock::now() +
                                      std::chrono::duration_cast<SteadyClock::duration>(
                                          std::chrono::duration<double, std::milli>(pace(rnd)))));
            };
            // Players start spread over one pause, not all in the same millisecond.
            if (o.thinkMs > 0)
                std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(
                    o.thinkMs * i / std::max(1, o.clients)));
            while (SteadyClock::now() < deadline) {
                // Read once per turn, so the map call and the fight that follows it go to rows
                // with the same ending even if the last login finishes between them.
                const std::string during = loggingIn > 0 ? " (during logins)" : "";
                auto site = p.call("map/get", json::object(), {}, "map/get" + during);
                think();
                // The loop condition is tested again after continue, so a failed call leads to a
                // new try and a passed deadline ends the thread without another fight.
                if (!site || SteadyClock::now() >= deadline)
                    continue;
                std::vector<std::string> targets;
                // Skips the player's own id. If nobody else is on the site, the turn ends without
                // a fight.
                for (const json& u : site->value("userList", json::array()))
                    if (u.value("user_id", "") != me)
                        targets.push_back(u.value("user_id", ""));
                if (targets.empty())
                    continue;
                // -2 beaten, -3 gone, -4 protected, -101 cooling down: outcomes of play.
                auto f = p.call("fight/doFight", {{"user_id", targets[turn++ % targets.size()]}},
                                {-2, -3, -4, -101}, "fight/doFight" + during);
                if (f && f->value("s", 0) == 1)
                    ++fights;
                think();
            }
        });
    }
    if (o.logins > 0) {
        loggingIn = o.logins;
        // One thread waits and then starts a thread per login, so that the logins reach the server
        // together while the players keep calling.
        th.emplace_back([&] {
            std::this_thread::sleep_until(start + std::chrono::seconds(1));
            std::vector<std::thread> storm;
            std::mutex inMutex;
            std::vector<double> inAfter; // seconds from the storm to each player's login
            auto stormStart = SteadyClock::now();
            for (int i = o.clients; i < total; ++i)
                storm.emplace_back([&, i] {
                    bool in = !loginPlayer(*players[static_cast<size_t>(i)],
                                           "b" + tag + "_" + std::to_string(i),
                                           "user/login (all at once)")
                                   .empty();
                    if (in) {
                        // The login threads finish in any order and share this vector. The time
                        // includes the 2 s pauses after busy replies.
                        std::lock_guard lock(inMutex);
                        inAfter.push_back(msSince(stormStart) / 1000);
                    }
                    // Counts down whether the login worked or not; at 0 the players go back to the
                    // plain row names.
                    --loggingIn;
                });
            for (auto& x : storm)
                x.join();
            // Sorted so that the middle entry is the time by which half were in, and the last the
            // time for all that got in.
            std::sort(inAfter.begin(), inAfter.end());
            if (!inAfter.empty())
                std::printf("login storm: %zu of %d logged in (busy refusals tried again after "
                            "2 s); half within %.1f s, all within %.1f s\n",
                            inAfter.size(), o.logins, inAfter[inAfter.size() / 2], inAfter.back());
        });
    }
    for (auto& x : th)
        x.join();
    // Measured, not taken from the options: the last calls and the login storm can run past the
    // deadline, and the rates below divide by this.
    double elapsed = std::chrono::duration<double>(SteadyClock::now() - start).count();
    std::printf("play: %d players, %d logging in at once, %.1f s, %ld fights computed, ", o.clients,
                o.logins, elapsed, fights.load());
    if (o.thinkMs > 0)
        std::printf("a pause of %.0f ms on average between two calls of a player\n", o.thinkMs);
    else
        std::printf("no pause between calls (closed loop)\n");
    stats.print(elapsed);
    // Adds the rows with and without "(during logins)". It comes after print(), because count()
    // creates an empty entry for a name it does not know.
    double gameRps = static_cast<double>(stats.count("map/get") + stats.count("fight/doFight") +
                                         stats.count("map/get (during logins)") +
                                         stats.count("fight/doFight (during logins)")) /
                     elapsed;
    std::printf("game requests (map/get + fights): %.0f/s; failed %ld, timed out %ld\n", gameRps,
                stats.failures(), stats.timeouts());
    // Which side sets the pace: cores busy on average during the run.
    std::printf("cores busy: load client %.2f", (cpuSeconds(0) - clientCpu0) / elapsed);
    // Shown only with --server-pid. For a server in this process, its work is part of the load
    // client's figure.
    if (o.serverPid)
        std::printf(", server %.2f", (cpuSeconds(o.serverPid) - serverCpu0) / elapsed);
    std::printf("\n");
    // Refusals do not affect the exit code; one failure or time-out does, in the setup as in the
    // run.
    return stats.failures() + stats.timeouts() + setup.failures() + setup.timeouts() == 0 ? 0 : 1;
}

// ---- hostile ---------------------------------------------------------------------------

int rawConnect(const Target& t) {
    // Opens a plain TCP connection for trials that send what an HTTP library would not. The host
    // must be a numeric IPv4 address, as inet_pton looks up no names. The caller closes the
    // returned descriptor; -1 means no connection.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(t.port));
    inet_pton(AF_INET, t.host.c_str(), &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int hostile(const bench::LoadOptions& o, const Target& t) {
    constexpr int kSlow = 50, kIdle = 50;
    std::atomic<bool> holding{true};
    std::atomic<long> reopened{0};
    std::thread holder([&] {
        // Slow ones send one header line every 4 s; any connection the server closes is opened
        // again at once, so that 50 + 50 are held all the time.
        std::vector<int> fds(kSlow + kIdle, -1);
        // Set 10 s back, so the first round is already past the 4 s limit and sends a header line
        // at once.
        auto lastLine = SteadyClock::now() - std::chrono::seconds(10);
        auto open = [&](size_t i) {
            fds[i] = rawConnect(t);
            if (fds[i] >= 0 && i < kSlow) {
                // No blank line follows, so the request never completes and the server keeps
                // waiting for more headers. Indexes from 50 up send nothing and are the idle ones.
                std::string start = "POST /index.php?/map/get HTTP/1.1\r\nHost: x\r\n";
                [[maybe_unused]] auto n = ::send(fds[i], start.data(), start.size(), MSG_NOSIGNAL);
            }
        };
        for (size_t i = 0; i < fds.size(); ++i)
            open(i);
        while (holding) {
            // Rebuilt each round because reopening changes the descriptors. Entry i always belongs
            // to fds[i], and poll skips an entry of -1.
            std::vector<pollfd> p;
            for (int fd : fds)
                p.push_back({fd, POLLIN, 0});
            ::poll(p.data(), p.size(), 200);
            for (size_t i = 0; i < fds.size(); ++i) {
                char buf[512];
                // A connection is replaced when it never opened, or when a ready socket gives 0
                // bytes (closed) or an error. Bytes the server sent are read and dropped, and the
                // connection is kept.
                if (fds[i] < 0 || ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) &&
                                   ::recv(fds[i], buf, sizeof buf, MSG_DONTWAIT) <= 0)) {
                    if (fds[i] >= 0)
                        ::close(fds[i]);
                    open(i);
                    // Also counts a new try after a failed connect.
                    ++reopened;
                }
            }
            if (SteadyClock::now() - lastLine > std::chrono::seconds(4)) {
                lastLine = SteadyClock::now();
                for (size_t i = 0; i < kSlow; ++i) {
                    std::string line = "X-Slow: " + std::to_string(i) + "\r\n";
                    if (fds[i] >= 0) [[maybe_unused]]
                        auto n = ::send(fds[i], line.data(), line.size(), MSG_NOSIGNAL);
                }
            }
        }
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // let them all connect
    bench::LatencyStats stats;
    Player p(t, stats);
    std::string name = "h" + runTag();
    bool ok = registerPlayer(p, t, name) && !loginPlayer(p, name).empty();
    auto start = SteadyClock::now();
    // The single player shows whether normal calls still get through; a failed registration or
    // login skips the loop and makes the trial fail.
    while (ok && msSince(start) < o.seconds * 1000) {
        p.call("map/get", json::object());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    double elapsed = msSince(start) / 1000;
    // The holder sees this after its poll of at most 200 ms. It uses variables of this function,
    // so it must be joined before the function returns.
    holding = false;
    holder.join();
    std::printf("hostile: %d slow-header + %d idle connections held (%ld reopened after the server "
                "closed them), one player, %.1f s\n",
                kSlow, kIdle, reopened.load(), elapsed);
    stats.print(elapsed);
    return ok && stats.failures() + stats.timeouts() == 0 ? 0 : 1;
}

// ---- chunked ---------------------------------------------------------------------------

long memoryKb(int pid, const char* field) {
    // The value in kB from a line such as "VmRSS:  12345 kB": atol skips the blanks and stops
    // before the unit. -1 means the process or the field was not found.
    std::ifstream in("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

int chunked(const bench::LoadOptions& o, const Target& t) {
    // The peak is read as well as the current size, since memory taken and released during the
    // upload would not show in a reading before and after.
    long rssBefore = memoryKb(o.serverPid, "VmRSS:"), peakBefore = memoryKb(o.serverPid, "VmHWM:");
    int fd = rawConnect(t);
    if (fd < 0)
        return 1;
    std::string head = "POST /index.php?/user/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
                       "chunked\r\n\r\n";
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    // The size line is hexadecimal: 10000 is 65536 bytes, the same 0x10000 as the data. With its
    // line ends a piece is 65545 bytes.
    const std::string piece = "10000\r\n" + std::string(0x10000, 'a') + "\r\n";
    size_t sent = 0;
    auto t0 = SteadyClock::now();
    // 300u << 20 is 314572800 bytes. The loop is expected to end before that, at a failed send
    // once the server has closed the connection.
    while (sent < (300u << 20)) {
        ssize_t n = ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        // Counts what the local socket accepted, chunk size lines included, so it can be a little
        // more than the server read.
        sent += static_cast<size_t>(n);
    }
    ::close(fd);
    double ms = msSince(t0);
    long rssAfter = memoryKb(o.serverPid, "VmRSS:"), peakAfter = memoryKb(o.serverPid, "VmHWM:");
    bench::LatencyStats stats;
    Player p(t, stats);
    std::string name = "c" + runTag();
    // A new player on a new connection shows that the server still works after the upload.
    bool served = registerPlayer(p, t, name) && !loginPlayer(p, name).empty();
    std::printf(
        "chunked: the server took %.1f MB of a 300 MB chunked body in %.0f ms, then closed; "
        "server memory (kB) RSS %ld -> %ld, peak %ld -> %ld (growth %ld kB); next "
        "player %s\n",
        static_cast<double>(sent) / (1 << 20), ms, rssBefore, rssAfter, peakBefore, peakAfter,
        std::max(rssAfter, peakAfter) - std::max(rssBefore, peakBefore),
        served ? "served" : "NOT served");
    // Passes only if the server cut the body short and then served the next player.
    return served && sent < (300u << 20) ? 0 : 1;
}

// ---- chat ------------------------------------------------------------------------------

int chat(const bench::LoadOptions& o, const Target& t) {
    // With 100 connections, 20 talk, the last 10 never read and 90 readers are checked. With the
    // default 8 all talk and none is deaf, as 8 / 10 is 0.
    const int n = o.clients, talkers = std::min(20, n);
    const int deaf = n / 10; // the last tenth never reads
    std::vector<int> fds;
    for (int i = 0; i < n; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (i >= n - deaf) {
            // A small receive buffer fills soon, so the relay has to deal with a client that takes
            // nothing more. It is set before connect because the window is agreed on there.
            int small = 4096;
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(t.chatPort));
        inet_pton(AF_INET, t.chatHost.c_str(), &a.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            std::printf("chat: connection %d refused\n", i);
            return 1;
        }
        int yes = 1;
        // Sends a short line at once instead of holding it back to join it with the next, which
        // would add to the measured latency.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        fds.push_back(fd);
    }
    // Gives the relay time to take in the connections; a reader that joined after the first line
    // would miss it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int readers = n - deaf;
    // A set of talker and line number, so a line delivered twice counts once and cannot hide a
    // missing one.
    std::vector<std::set<std::pair<int, int>>> got(static_cast<size_t>(readers));
    std::vector<std::string> pending(static_cast<size_t>(readers));
    std::vector<double> latencies;
    std::atomic<bool> reading{true};
    // Talkers write their time since this moment into the line and the reader subtracts it. That
    // works because both ends are in this process and use one clock.
    auto epoch = SteadyClock::now();
    // One thread reads for all readers and alone touches `got`, `pending` and `latencies` until it
    // is joined, so they need no lock.
    std::thread reader([&] {
        std::vector<pollfd> p;
        for (int i = 0; i < readers; ++i)
            p.push_back({fds[static_cast<size_t>(i)], POLLIN, 0});
        char buf[65536];
        while (reading) {
            if (::poll(p.data(), p.size(), 100) <= 0)
                continue;
            double now = msSince(epoch);
            for (size_t i = 0; i < p.size(); ++i) {
                if (!(p[i].revents & POLLIN))
                    continue;
                ssize_t k = ::recv(p[i].fd, buf, sizeof buf, MSG_DONTWAIT);
                if (k <= 0)
                    continue;
                // A read can end in the middle of a line; the rest waits here for the next read of
                // the same connection.
                std::string& s = pending[i];
                s.append(buf, static_cast<size_t>(k));
                // Lines are <b>[talker:seq:ms]</b>.
                size_t end;
                while ((end = s.find("]</b>")) != std::string::npos) {
                    // Searched backwards from the end mark, so text the relay puts before the
                    // bracket is skipped.
                    size_t open = s.rfind('[', end);
                    int who = 0, seq = 0;
                    double sentMs = 0;
                    if (open != std::string::npos &&
                        std::sscanf(s.c_str() + open, "[%d:%d:%lf]", &who, &seq, &sentMs) == 3) {
                        got[i].insert({who, seq});
                        latencies.push_back(now - sentMs);
                    }
                    // 5 is the length of the end mark. Everything up to it goes, including a line
                    // that did not match the format.
                    s.erase(0, end + 5);
                }
            }
        }
    });
    // Each talker sends one line every 500 ms (the relay's steady rate is 2 a second).
    int rounds = static_cast<int>(o.seconds * 2);
    for (int r = 0; r < rounds; ++r) {
        for (int w = 0; w < talkers; ++w) {
            char line[96];
            int len = std::snprintf(line, sizeof line, "<b>[%d:%d:%.3f]</b>", w, r, msSince(epoch));
            ::send(fds[static_cast<size_t>(w)], line, static_cast<size_t>(len), MSG_NOSIGNAL);
        }
        // The wake-up time is counted from the epoch, not from now, so the time spent sending does
        // not add up over the rounds.
        std::this_thread::sleep_until(epoch + std::chrono::milliseconds(500 * (r + 1)));
    }
    std::this_thread::sleep_for(std::chrono::seconds(2)); // the last lines on their way
    reading = false;
    reader.join();
    // A talker is expected to get its own lines too. With 5 s and 8 talkers that is 10 rounds of
    // 8, so 80 lines for each reader.
    const size_t expected = static_cast<size_t>(rounds * talkers);
    size_t complete = 0, fewest = expected;
    for (auto& g : got) {
        complete += g.size() == expected;
        fewest = std::min(fewest, g.size());
    }
    std::sort(latencies.begin(), latencies.end());
    // Takes the entry at q * size of the sorted list, capped at the last one; with no line
    // received it gives 0.
    auto pct = [&](double q) {
        return latencies.empty() ? 0.0
                                 : latencies[std::min(latencies.size() - 1,
                                                      static_cast<size_t>(q * latencies.size()))];
    };
    std::printf("chat: %d connections (%d never read), %d talking, %zu lines each reader should "
                "get; %zu of %d readers got every line (fewest %zu); latency p50 %.2f ms, p99 "
                "%.2f ms, max %.2f ms\n",
                n, deaf, talkers, expected, complete, readers, fewest, pct(0.5), pct(0.99),
                latencies.empty() ? 0.0 : latencies.back());
    for (int fd : fds)
        ::close(fd);
    return complete == static_cast<size_t>(readers) ? 0 : 1;
}

int serveOnly(const bench::LoadOptions& o) {
    std::string host;
    int port = 0;
    if (!splitHostPort(o.serve, host, port))
        throw std::invalid_argument("--serve wants HOST:PORT");
    // Blocked before the server is made, because its threads inherit this mask. Otherwise a signal
    // could end the process in one of them, before sigwait sees it and the temp folder is removed.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    LocalServer srv(o, host, port);
    std::fprintf(stderr,
                 "varnok-server-bench: serving http://%s:%d/index.php?/ and chat on %d "
                 "(pid %d) until SIGINT or SIGTERM\n",
                 host.c_str(), port, port + 1, static_cast<int>(::getpid()));
    int sig = 0;
    // Waits here while the server's own threads do the work; the return then destroys `srv`, which
    // stops it.
    sigwait(&stop, &sig);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Writing to a connection the server has closed must come back as an error; by default the
    // signal would end the process.
    std::signal(SIGPIPE, SIG_IGN);
    bench::LoadOptions o;
    try {
        o = bench::parseLoadOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "varnok-server-bench: " << e.what() << "\n";
        // 2 stands for options that could not be parsed, 1 for a trial that failed or could not
        // start.
        return 2;
    }
    if (o.help) {
        std::cout << bench::loadUsage();
        return 0;
    }
    try {
        if (!o.serve.empty())
            return serveOnly(o);
        // Declared outside the branch so that the server lives until the scenario has returned.
        std::unique_ptr<LocalServer> local;
        Target t;
        if (o.url.empty()) {
            local = std::make_unique<LocalServer>(o, "127.0.0.1", 0);
            t = local->target();
        } else {
            std::string rest = o.url.substr(7);
            rest = rest.substr(0, rest.find('/'));
            if (!splitHostPort(rest, t.host, t.port))
                throw std::invalid_argument("--url wants http://HOST:PORT/");
            t.imgPrefix = "http://" + rest + "/pics/";
            t.chatHost = t.host;
            t.chatPort = t.port + 1;
        }
        // Runs after both branches, so --chat replaces the chat address of a server started here
        // as well as the guess of port + 1.
        if (!o.chat.empty() && !splitHostPort(o.chat, t.chatHost, t.chatPort))
            throw std::invalid_argument("--chat wants HOST:PORT");
        if (o.scenario == "hostile")
            return hostile(o, t);
        if (o.scenario == "chunked")
            return chunked(o, t);
        if (o.scenario == "chat")
            return chat(o, t);
        // The parser accepts four scenario names, so what is left here is play.
        return play(o, t);
    } catch (const std::exception& e) {
        std::cerr << "varnok-server-bench: " << e.what() << "\n";
        return 1;
    }
}
