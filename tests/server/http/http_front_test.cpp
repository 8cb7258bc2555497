// The HTTP front against clients that misbehave: idle, slow and half-sent requests never hold up a
// normal one; bodies over the limit are refused however they are framed; a request that does not
// arrive in time loses its connection; one address cannot take every connection.
#include "server_fixture.h"

#include "net/client_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <memory>
#include <vector>

using namespace servertest;

namespace {

constexpr std::int64_t kDeadlineMs = 10'000;

std::unique_ptr<TestServer> startServer(unsigned perAddress = 256) {
    return std::make_unique<TestServer>(server::Rules{}, false, [=](server::ServerConfig& c) {
        c.http.perAddress = perAddress;
        c.http.requestTimeoutMs = kDeadlineMs;
        c.http.threads = 2;
    });
}

std::string headersOf(const std::string& endpoint, const std::string& extra) {
    return "POST /index.php?/" + endpoint + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra;
}

} // namespace

TEST(HttpFront, IdleSlowAndHalfSentRequestsDoNotHoldUpOthers) {
    auto srv = startServer();
    std::vector<std::unique_ptr<Peer>> hostile;
    for (int i = 0; i < 30; ++i) {
        hostile.push_back(std::make_unique<Peer>(srv->port())); // idle
        hostile.push_back(std::make_unique<Peer>(srv->port())); // headers never finished
        hostile.back()->send(headersOf("map/get", "X-Slow: 1\r\n"));
        hostile.push_back(std::make_unique<Peer>(srv->port())); // body never finished
        hostile.back()->send(headersOf("map/get", "Content-Length: 100\r\n\r\n{\"a\":"));
    }
    Client c(srv->port());
    json login = c.signUp("dora", srv->prefix());
    ASSERT_GT(login["s"].get<int>(), 0);
    json site = c.call("map/get");
    EXPECT_TRUE(site.contains("userList"));
    EXPECT_TRUE(site.contains("map"));
}

TEST(HttpFront, ARequestThatDoesNotArriveInTimeLosesItsConnection) {
    auto srv = startServer();
    Peer idle(srv->port()), slow(srv->port()), halfBody(srv->port());
    slow.send(headersOf("map/get", "X-Slow: 1\r\n"));
    halfBody.send(headersOf("map/get", "Content-Length: 100\r\n\r\n{"));
    Peer keptAlive(srv->port());
    keptAlive.send("GET /pics/players/hero01.png HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(keptAlive.read(12), "") << "a reply, and the connection stays open";
    ASSERT_TRUE(srv->server().http().waitForConnections(4, 3000));

    srv->advance(kDeadlineMs / 1000 + 1);
    const char* names[] = {"idle", "slow headers", "half a body"};
    Peer* peers[] = {&idle, &slow, &halfBody};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(peers[i]->drainToClose()) << names[i];
    // The kept-alive one counts from the end of its reply, which the server may note a moment
    // after the client has read it: one more deadline later it is surely closed.
    srv->advance(kDeadlineMs / 1000 + 1);
    EXPECT_TRUE(keptAlive.drainToClose()) << "idle after its reply";
    Client c(srv->port());
    EXPECT_GT(c.signUp("erik", srv->prefix())["s"].get<int>(), 0);
}

TEST(HttpFront, BodiesOverTheLimitAreRefusedHoweverFramed) {
    auto srv = startServer();
    // Announced: refused before the body is read, with a failure reply.
    Peer announced(srv->port());
    announced.send(headersOf("user/login", "Content-Length: 10000000\r\n\r\n"));
    std::string reply = announced.read(4096, 3000);
    EXPECT_NE(reply.find("413"), std::string::npos) << reply;
    EXPECT_NE(reply.find("\"s\":-1"), std::string::npos) << reply;

    // Chunked: the connection closes once the count passes the limit, long before 8 MB are sent.
    Peer chunked(srv->port());
    chunked.send(headersOf("user/login", "Transfer-Encoding: chunked\r\n\r\n"));
    const std::string piece = "4000\r\n" + std::string(0x4000, 'a') + "\r\n";
    size_t sent = 0;
    while (sent < 8u << 20 && chunked.trySend(piece))
        sent += piece.size();
    EXPECT_LT(sent, 8u << 20) << "the server kept reading";
    EXPECT_TRUE(chunked.drainToClose());

    Client c(srv->port());
    EXPECT_GT(c.signUp("fay", srv->prefix())["s"].get<int>(), 0);
}

TEST(HttpFront, OneAddressCannotTakeEveryConnection) {
    auto srv = startServer(4);
    std::vector<std::unique_ptr<Peer>> held;
    for (int i = 0; i < 4; ++i)
        held.push_back(std::make_unique<Peer>(srv->port()));
    ASSERT_TRUE(srv->server().http().waitForConnections(4, 3000));
    Peer fifth(srv->port());
    EXPECT_TRUE(fifth.drainToClose()) << "over the cap of one address";
    held.pop_back();
    // A normal client from another address is served all along.
    Peer other(srv->port(), 0, "127.0.0.2");
    other.send("GET /pics/index.json HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(other.read(12), "HTTP/1.1 200");
}

// What the per-address limits count (the hashing queue's share, the chat's caps and rates): an
// IPv6 /64 is one address, an IPv4 address mapped into IPv6 is that IPv4 address.
TEST(ClientAddress, AnIPv6SlashSixtyFourIsOneAddress) {
    struct Case {
        const char* address;
        const char* key;
    };
    const Case cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"::1", "::/64"},
    };
    for (const Case& c : cases) {
        sockaddr_storage a{};
        if (std::string(c.address).find(':') == std::string::npos) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
            v4->sin_family = AF_INET;
            ASSERT_EQ(inet_pton(AF_INET, c.address, &v4->sin_addr), 1);
        } else {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
            v6->sin6_family = AF_INET6;
            ASSERT_EQ(inet_pton(AF_INET6, c.address, &v6->sin6_addr), 1);
        }
        EXPECT_EQ(server::clientAddressKey(reinterpret_cast<const sockaddr*>(&a)), c.key)
            << c.address;
    }
}
