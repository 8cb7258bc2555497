// Registration and login wait for the hashing pool in a bounded queue: past it they are refused
// at once as busy (and a refusal keeps the connection for the next try), one that waited too long
// for a thread is refused instead of hashed, and the game answers all the while.
#include "server_fixture.h"

#include "game/routes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace servertest;

namespace {

// Waits (at most 10 s) for what another thread does.
bool waitUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ok = done();
    while (!ok && std::chrono::steady_clock::now() < end) {
        std::this_thread::yield();
        ok = done();
    }
    return ok;
}

// Holds the pool's one thread until opened: the hashing pool is busy while it is shut. The job
// shares its state with the gate, so it may still wake after the gate is gone.
struct Gate {
    struct State {
        std::mutex m;
        std::condition_variable cv;
        bool started = false, open = false;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    void hold(server::WorkPool& pool) {
        auto job = [st = state](server::WorkPool::Start) {
            std::unique_lock lock(st->m);
            st->started = true;
            st->cv.notify_all();
            st->cv.wait(lock, [&] { return st->open; });
        };
        // The thread may still be finishing the call before (its reply goes out first).
        ASSERT_TRUE(
            waitUntil([&] { return pool.submit(job) == server::WorkPool::Submitted::Queued; }));
        std::unique_lock lock(state->m);
        ASSERT_TRUE(
            state->cv.wait_for(lock, std::chrono::seconds(10), [&] { return state->started; }));
    }
    void release() {
        std::lock_guard lock(state->m);
        state->open = true;
        state->cv.notify_all();
    }
    ~Gate() { release(); }
};

std::unique_ptr<TestServer> startServer(size_t queue) {
    return std::make_unique<TestServer>(server::Rules{}, false, [=](server::ServerConfig& c) {
        c.http.hashThreads = 1;
        c.http.hashQueue = queue;
        c.http.hashWaitMs = 8'000;
    });
}

json registration(const std::string& name, const std::string& prefix) {
    return {{"name", name},
            {"password", "5f4dcc3b5aa765d61d8327deb882cf99"},
            {"img", prefix + "players/hero01.png"},
            {"info", ""}};
}

} // namespace

TEST(HashQueue, PastTheBoundRegistrationIsRefusedBusyAtOnceAndTheGameKeepsAnswering) {
    auto s = startServer(2);
    Client player(s->port());
    player.signUp("player", s->prefix());
    Gate gate;
    gate.hold(s->server().http().hashPool());

    // Four at once with the thread taken and room for two: two wait, two are refused at once.
    constexpr int kBurst = 4;
    std::vector<std::unique_ptr<Client>> clients;
    std::mutex m;
    std::condition_variable answered;
    std::vector<json> replies(kBurst);
    int answers = 0;
    std::vector<std::future<void>> calls;
    for (int i = 0; i < kBurst; ++i)
        clients.push_back(std::make_unique<Client>(s->port()));
    for (int i = 0; i < kBurst; ++i) {
        calls.push_back(std::async(std::launch::async, [&, i] {
            json r = clients[i]->call("user/register",
                                      registration("burst" + std::to_string(i), s->prefix()));
            std::lock_guard lock(m);
            replies[i] = r;
            ++answers;
            answered.notify_all();
        }));
    }
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(answered.wait_for(lock, std::chrono::seconds(10), [&] { return answers == 2; }))
            << "the refusals come while the pool is still busy";
    }
    EXPECT_EQ(s->server().http().hashPool().queued(), 2u);
    std::vector<int> refused;
    for (int i = 0; i < kBurst; ++i) {
        std::lock_guard lock(m);
        if (replies[i].is_null())
            continue;
        EXPECT_EQ(replies[i]["s"], server::code::busy) << replies[i].dump();
        EXPECT_EQ(replies[i]["error"], "the server is busy, try again in a moment");
        EXPECT_EQ(clients[i]->lastResult->status, 200) << "a reply the client reads";
        EXPECT_EQ(clients[i]->lastResult->get_header_value("Retry-After"), "2");
        refused.push_back(i);
    }
    ASSERT_EQ(refused.size(), 2u);
    // The game answers meanwhile, and a login is refused the same way.
    EXPECT_GT(player.call("map/get")["s"].get<int>(), 0);
    Client late(s->port());
    EXPECT_EQ(late.call("user/login", {{"name", "player"},
                                       {"password", "5f4dcc3b5aa765d61d8327deb882cf99"}})["s"],
              server::code::busy);

    gate.release();
    for (auto& c : calls)
        c.get();
    for (int i = 0; i < kBurst; ++i) {
        bool wasRefused = std::find(refused.begin(), refused.end(), i) != refused.end();
        if (!wasRefused) {
            EXPECT_EQ(replies[i]["s"], 1) << "the two that waited are registered";
        }
    }
    // A refused player tries again on the connection he has, and gets in.
    ASSERT_TRUE(s->server().http().waitForConnections(kBurst + 2, 5000));
    for (int i : refused)
        EXPECT_EQ(clients[i]->call("user/register",
                                   registration("burst" + std::to_string(i), s->prefix()))["s"],
                  1);
    EXPECT_TRUE(s->server().http().waitForConnections(kBurst + 2, 5000))
        << "no second connection for a second try";
}

// The route table says which endpoints hash: with the pool's one thread taken and no room to
// wait, each of those is refused busy at once, and every other is answered by the game itself
// (here: no session).
TEST(HashQueue, TheRoutesThatHashAndOnlyThoseWaitForThePool) {
    auto s = startServer(0);
    Gate gate;
    gate.hold(s->server().http().hashPool());
    for (const server::Route& r : server::routes()) {
        Client c(s->port());
        const json reply = c.call(std::string(r.path));
        if (r.hashes)
            EXPECT_EQ(reply["s"], server::code::busy) << r.path;
        else if (r.player != server::Route::Player::none)
            EXPECT_EQ(reply["s"], server::code::notLoggedIn) << r.path;
        else
            EXPECT_NE(reply["s"], server::code::busy) << r.path;
    }
}

TEST(HashQueue, ARegistrationThatWaitedTooLongIsRefusedBusyInsteadOfHashed) {
    auto s = startServer(8);
    Gate gate;
    gate.hold(s->server().http().hashPool());
    Client c(s->port());
    auto call = std::async(std::launch::async, [&] {
        return c.call("user/register", registration("slow", s->prefix()));
    });
    ASSERT_TRUE(waitUntil([&] { return s->server().http().hashPool().queued() == 1; }));
    s->advance(9); // past the 8 s a registration may wait for the pool
    gate.release();
    EXPECT_EQ(call.get()["s"], server::code::busy);
    // Nothing was registered: the name is free.
    EXPECT_EQ(c.call("user/register", registration("slow", s->prefix()))["s"], 1);
}

TEST(HashQueue, WithoutAQueueAFreeThreadStillTakesTheCall) {
    auto s = startServer(0);
    Client c(s->port());
    EXPECT_EQ(c.call("user/register", registration("first", s->prefix()))["s"], 1);
    Gate gate;
    gate.hold(s->server().http().hashPool());
    EXPECT_EQ(c.call("user/register", registration("second", s->prefix()))["s"],
              server::code::busy);
    gate.release();
    // Once the thread is back waiting (a moment after the gate opens), the call is taken again.
    json r;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do
        r = c.call("user/register", registration("second", s->prefix()));
    while (r["s"] == server::code::busy && std::chrono::steady_clock::now() < end);
    EXPECT_EQ(r["s"], 1);
}

TEST(HashQueue, AddressesAreServedInTurnAndAFullQueueMakesRoomForTheAddressWithFewest) {
    using server::WorkPool;
    struct Case {
        const char* what;
        size_t queue, perAddress;
        std::vector<std::string> submitted; // keys, in order
        std::vector<std::string> refused;   // answered Full at once
        std::vector<std::string> displaced; // displaced later, newest of the longest first
        std::vector<std::string> run;       // the order the thread runs them in
    };
    const Case cases[] = {
        {"in turn",
         100,
         100,
         {"a0", "a1", "a2", "a3", "b0", "c0"},
         {},
         {},
         {"a0", "b0", "c0", "a1", "a2", "a3"}},
        {"each address's share", 100, 2, {"a0", "a1", "a2", "b0"}, {"a2"}, {}, {"a0", "b0", "a1"}},
        {"a full queue makes room for the address with fewest",
         4,
         3,
         {"a0", "a1", "a2", "b0", "c0", "d0", "e0"},
         {"e0"},
         {"a2", "a1"},
         {"a0", "b0", "c0", "d0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkPool pool(1, 0, {c.queue, 0, c.perAddress});
        Gate gate;
        gate.hold(pool);
        std::mutex m;
        std::vector<std::string> run, displaced, refused;
        for (const std::string& job : c.submitted) {
            auto answered = pool.submit(job.substr(0, 1), [&, job](WorkPool::Start start) {
                std::lock_guard lock(m);
                (start == WorkPool::Start::Run ? run : displaced).push_back(job);
            });
            if (answered == WorkPool::Submitted::Full)
                refused.push_back(job);
        }
        EXPECT_EQ(refused, c.refused);
        {
            std::lock_guard lock(m);
            EXPECT_EQ(displaced, c.displaced);
        }
        gate.release();
        ASSERT_TRUE(waitUntil([&] {
            std::lock_guard lock(m);
            return run.size() == c.run.size();
        }));
        pool.stop();
        EXPECT_EQ(run, c.run);
    }
}

TEST(HashQueue, OneAddressWithManyLoginsInFlightDoesNotKeepThePlayersOfOtherAddressesOut) {
    constexpr size_t kFlood = 40, kPlayers = 10, kQueue = 16, kShare = 4;
    auto s = std::make_unique<TestServer>(server::Rules{}, false, [&](server::ServerConfig& c) {
        c.http.hashThreads = 1;
        c.http.hashQueue = kQueue;
        c.http.hashPerAddress = kShare;
    });
    for (size_t i = 0; i < kPlayers; ++i) {
        Client c(s->port());
        ASSERT_EQ(c.call("user/register",
                         registration(std::string("p") + std::to_string(i), s->prefix()))["s"],
                  1);
    }
    Gate gate;
    gate.hold(s->server().http().hashPool());
    // 127.0.0.1 keeps 40 logins of names nobody has in flight: each one answered busy is sent
    // again at once, until the players are through.
    std::atomic<bool> flooding{true};
    std::atomic<size_t> busy{0};
    std::vector<std::future<void>> flood;
    for (size_t i = 0; i < kFlood; ++i)
        flood.push_back(std::async(std::launch::async, [&, i] {
            Client c(s->port());
            const json login = {{"name", std::string("nobody") + std::to_string(i)},
                                {"password", "5f4dcc3b5aa765d61d8327deb882cf99"}};
            for (int tries = 0; tries < 50 && flooding; ++tries) {
                if (c.call("user/login", login)["s"] != server::code::busy)
                    return;
                ++busy;
            }
        }));
    auto& pool = s->server().http().hashPool();
    ASSERT_TRUE(waitUntil([&] { return busy >= kFlood - kShare; }));
    EXPECT_EQ(pool.queued("127.0.0.1"), kShare) << "the address waits in its own share";
    // Ten players, each from an address of its own, log in meanwhile: each gets a place.
    std::vector<std::future<json>> players;
    for (size_t i = 0; i < kPlayers; ++i)
        players.push_back(std::async(std::launch::async, [&, i] {
            Client c(s->port(), (std::string("127.0.0.") + std::to_string(i + 10)).c_str());
            return c.call("user/login", {{"name", std::string("p") + std::to_string(i)},
                                         {"password", "5f4dcc3b5aa765d61d8327deb882cf99"}});
        }));
    EXPECT_TRUE(waitUntil([&] { return pool.queued() == kShare + kPlayers; }))
        << "no player was turned away while the flood waits";
    gate.release();
    for (size_t i = 0; i < kPlayers; ++i) {
        json r = players[i].get();
        EXPECT_GT(r["s"].get<int>(), 0)
            << "player " << i << " got in at the first try: " << r.dump();
    }
    flooding = false;
    for (auto& f : flood)
        f.get();
}
