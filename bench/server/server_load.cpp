// Drives N concurrent players against a varnok-server started in this process on a loopback
// port with a temp database: each registers and logs in once, then repeats map/get and a fight
// against someone on its site until the time is up. Prints requests per second and latency
// percentiles per endpoint. Cool-downs and respawn are set to 0 so that every fight is computed.
//
//   varnok-server-bench [--clients N] [--seconds S] [--hash-cost interactive|test]
#include "varnok_server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef VARNOK_SOURCE_DIR
#define VARNOK_SOURCE_DIR "."
#endif

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

struct Samples {
    std::mutex mutex;
    std::map<std::string, std::vector<double>> ms; // endpoint -> latencies
    std::atomic<long> failures{0};
    void add(const std::string& ep, double v) {
        std::lock_guard lock(mutex);
        ms[ep].push_back(v);
    }
};

json post(httplib::Client& http, std::string& cookie, const std::string& ep, json body,
          Samples& samples) {
    body["randomSeed"] = 0.5;
    httplib::Headers h;
    if (!cookie.empty())
        h.emplace("Cookie", cookie);
    auto t0 = Clock::now();
    auto res = http.Post(("/index.php?/" + ep).c_str(), h, body.dump(), "text/xml");
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!res || res->status != 200) {
        ++samples.failures;
        return json::object();
    }
    samples.add(ep, ms);
    std::string sc = res->get_header_value("Set-Cookie");
    if (!sc.empty())
        cookie = sc.substr(0, sc.find(';'));
    json r = json::parse(res->body, nullptr, false);
    return r.is_discarded() ? json::object() : r;
}

double percentile(std::vector<double>& v, double p) {
    if (v.empty())
        return 0;
    size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(i), v.end());
    return v[i];
}

} // namespace

int main(int argc, char** argv) {
    int clients = 8;
    double seconds = 5;
    server::HashCost cost = server::HashCost::Test;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--clients")
            clients = std::clamp(std::atoi(v.c_str()), 1, 64);
        else if (a == "--seconds")
            seconds = std::clamp(std::atof(v.c_str()), 0.5, 120.0);
        else if (a == "--hash-cost")
            cost = v == "interactive" ? server::HashCost::Interactive : server::HashCost::Test;
    }
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "varnok-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        return 1;
    fs::path dir = tmpl;

    int rc = 0;
    {
        server::ServerConfig c;
        c.db = dir / "bench.db";
        c.tables = fs::path(VARNOK_SOURCE_DIR) / "assets";
        c.http.port = 0;
        c.http.pics = dir;
        c.chatEnabled = false;
        c.game.hashCost = cost;
        c.game.rules.cd = 0;
        c.game.rules.safeCd = 0;
        c.game.rules.respawnSeconds = 0;
        server::VarnokServer srv(c, server::systemClock());
        srv.start();
        const std::string prefix = c.game.imgPrefix;

        Samples samples;
        std::atomic<long> fights{0};
        auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(seconds));
        std::vector<std::thread> threads;
        auto start = Clock::now();
        for (int t = 0; t < clients; ++t) {
            threads.emplace_back([&, t] {
                httplib::Client http("127.0.0.1", srv.httpPort());
                http.set_keep_alive(true);
                http.set_tcp_nodelay(true); // as curl does; else Nagle meets delayed ACKs
                std::string cookie;
                std::string name = "bench" + std::to_string(t);
                const std::string pw = "5f4dcc3b5aa765d61d8327deb882cf99";
                post(http, cookie, "user/register",
                     {{"name", name},
                      {"password", pw},
                      {"img", prefix + "players/hero01.png"},
                      {"info", ""}},
                     samples);
                json login =
                    post(http, cookie, "user/login", {{"name", name}, {"password", pw}}, samples);
                std::string me = login.value("user", json::object()).value("user_id", "");
                size_t turn = static_cast<size_t>(t);
                while (Clock::now() < deadline) {
                    json site = post(http, cookie, "map/get", json::object(), samples);
                    std::vector<std::string> targets;
                    for (const json& u : site.value("userList", json::array()))
                        if (u.value("user_id", "") != me)
                            targets.push_back(u.value("user_id", ""));
                    if (targets.empty())
                        continue;
                    json f = post(http, cookie, "fight/doFight",
                                  {{"user_id", targets[turn++ % targets.size()]}}, samples);
                    if (f.value("s", 0) == 1)
                        ++fights;
                }
            });
        }
        for (auto& th : threads)
            th.join();
        double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        srv.stop();

        long total = 0;
        std::printf("varnok-server load: %d clients, %.1f s, hash cost %s\n", clients, elapsed,
                    cost == server::HashCost::Test ? "test" : "interactive");
        std::printf("%-16s %8s %9s %9s %9s %9s\n", "endpoint", "requests", "p50 ms", "p90 ms",
                    "p99 ms", "max ms");
        for (auto& [ep, v] : samples.ms) {
            total += static_cast<long>(v.size());
            double p50 = percentile(v, 0.5), p90 = percentile(v, 0.9), p99 = percentile(v, 0.99);
            double mx = *std::max_element(v.begin(), v.end());
            std::printf("%-16s %8zu %9.2f %9.2f %9.2f %9.2f\n", ep.c_str(), v.size(), p50, p90, p99,
                        mx);
        }
        std::printf("total %ld requests, %.0f requests/s, %ld fights computed, %ld failed\n", total,
                    static_cast<double>(total) / elapsed, fights.load(), samples.failures.load());
        rc = samples.failures.load() == 0 ? 0 : 1;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return rc;
}
