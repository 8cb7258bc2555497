/*
 * Drives the shared HTTP client against a small test server on this machine. A request returns at
 * once, and its callbacks come later, while loop.waitUntil() turns the loop. Most tests use
 * Fixture, which stores the finished reply for the checks that follow. They cover progress,
 * cookies, error texts, cancelling, connection reuse and the limit on reply size.
 */
#include "engine/net/HttpClient.h"
#include "engine/core/Loop.h"
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using namespace engine;
using testsupport::HttpTestRequest;
using testsupport::HttpTestResponse;
using testsupport::HttpTestServer;

namespace {

// A loopback port with nobody listening.
int closedPort() {
    // The port in the zeroed address is 0, so bind() lets the system pick a free one.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // getsockname() reads the size of the buffer from len and writes the used size back, so len
    // must be set first. The call fetches the port that the system picked.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The socket never listened and is closed by now, so a connection to this port is refused. The
    // port is stored in network byte order and is turned back here.
    return ntohs(a.sin_port);
}

struct Fixture : ::testing::Test {
    Loop loop{Loop::Time::Virtual};
    HttpTestServer server;
    // The client is shared by the whole process and outlives each test, while the loop and the
    // server are new for each one.
    HttpClient& http = HttpClient::shared();
    std::optional<HttpReply> reply;
    HttpClient::Complete keep() {
        // The reply is copied, because the client passes it by reference. The callback points into
        // the fixture, so a transfer must end or be cancelled before the fixture goes.
        return [this](HttpReply& r) { reply = r; };
    }
    // An old reply would satisfy this at once, so a test that sends several requests resets reply
    // before each one.
    bool waitReply() {
        return loop.waitUntil([&] { return reply.has_value(); }, 5000);
    }
};

} // namespace

TEST_F(Fixture, GetDeliversBodyStatusLengthAndProgressOnALaterTurn) {
    std::string big(200000, 'x');
    server.route("GET", "/big", HttpTestResponse::text(big));
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    http.get(server.url("/big"), keep(), [&](std::uint64_t l, std::uint64_t t) {
        progress.push_back({l, t});
    });
    EXPECT_FALSE(reply.has_value()); // never inside the call that started it
    ASSERT_TRUE(waitReply());
    EXPECT_TRUE(reply->ok) << reply->error;
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, big);
    EXPECT_EQ(reply->contentLength, 200000);
    ASSERT_FALSE(progress.empty());
    // The last progress call reports loaded and total as equal. The loop after it checks that the
    // loaded count never falls from one call to the next.
    EXPECT_EQ(progress.back(), (std::pair<std::uint64_t, std::uint64_t>{200000, 200000}));
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1].first, progress[i].first);
}

TEST_F(Fixture, PostSendsBodyAndContentTypeAsGiven) {
    server.route("POST", "/echo", [](const HttpTestRequest& r) {
        return HttpTestResponse::text(r.header("content-type") + "|" + r.body);
    });
    // The text holds non-ASCII characters, so the echo also shows that the body's bytes are
    // unchanged.
    http.post(server.url("/echo"), "{\"name\":\"小明\"}", "text/xml", keep());
    ASSERT_TRUE(waitReply());
    EXPECT_EQ(reply->body, "text/xml|{\"name\":\"小明\"}");
}

TEST_F(Fixture, TheSessionCookieOfOneReplyGoesBackWithEveryLaterRequest) {
    server.route("POST", "/login", [](const HttpTestRequest&) {
        auto r = HttpTestResponse::text("ok");
        r.headers.push_back({"Set-Cookie", "sid=s3cr3t; Path=/; HttpOnly"});
        return r;
    });
    // The empty method and the bare path let this one route answer the POSTs to both /later/a and
    // /later/b, and it sends back the sid cookie it received.
    server.route("", "/later",
                 [](const HttpTestRequest& r) { return HttpTestResponse::text(r.cookie("sid")); });
    http.post(server.url("/login"), "{}", "text/xml", keep());
    ASSERT_TRUE(waitReply());
    for (std::string target : {"/later/a", "/later/b"}) {
        reply.reset();
        http.post(server.url(target), "{}", "text/xml", keep());
        ASSERT_TRUE(waitReply());
        EXPECT_EQ(reply->body, "s3cr3t") << target;
    }
}

TEST_F(Fixture, FailuresAreReportedInPlainWords) {
    struct Case {
        std::string url, expected;
        // The status is 0 when no HTTP answer came at all, as with a refused connection or a
        // protocol the client does not accept.
        long status;
    };
    // No route is set for this path, so the server answers 404. That counts as a failure even
    // though a reply arrived.
    std::string missing = server.url("/missing");
    std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/x";
    for (const Case& c : {Case{missing, "HTTP 404 for " + missing, 404},
                          Case{refused, "connection refused for " + refused, 0},
                          Case{"file:///etc/hostname", "unsupported protocol", 0}}) {
        reply.reset();
        http.get(c.url, keep());
        ASSERT_TRUE(waitReply()) << c.url;
        EXPECT_FALSE(reply->ok) << c.url;
        EXPECT_EQ(reply->status, c.status) << c.url;
        EXPECT_NE(reply->error.find(c.expected), std::string::npos) << reply->error;
    }
}

TEST_F(Fixture, ACancelledTransferNeverCallsBackAndTheServerCarriesOn) {
    server.route("GET", "/held", HttpTestResponse::held("late"));
    server.route("GET", "/never", HttpTestResponse::never());
    server.route("GET", "/ok", HttpTestResponse::text("fine"));
    bool called = false;
    auto held = http.get(server.url("/held"), [&](HttpReply&) { called = true; });
    auto never = http.get(server.url("/never"), [&](HttpReply&) { called = true; });
    // Both requests must have reached the server first. Otherwise cancel() could hit a transfer
    // that was not yet sent, and the case would not be tested.
    ASSERT_TRUE(
        loop.waitUntil([&] { return server.count("/held") == 1 && server.count("/never") == 1; }));
    http.cancel(held);
    http.cancel(never); // the client hangs up on a request that is never answered
    // Only /held was waiting for release; /never does not count.
    EXPECT_EQ(server.release(), 1);
    // This request keeps the loop turning after the release, which gives a wrong callback from the
    // cancelled transfers the chance to show up.
    http.get(server.url("/ok"), keep());
    ASSERT_TRUE(waitReply());
    EXPECT_EQ(reply->body, "fine");
    EXPECT_FALSE(called);
    EXPECT_EQ(http.activeCount(), 0u);
}

TEST_F(Fixture, TransfersToOneHostShareAFewKeptAliveConnections) {
    server.route("GET", "/pic", HttpTestResponse::text("picture"));
    server.route("POST", "/call", HttpTestResponse::text("{\"s\":1}"));
    int done = 0;
    auto count = [&](HttpReply& r) {
        EXPECT_TRUE(r.ok) << r.error;
        ++done;
    };
    // Calls one after another, as the game makes them: one connection, kept alive.
    for (int i = 0; i < 3; ++i) {
        // The next call starts only after the last one is done, so the same connection can be used
        // again.
        http.post(server.url("/call"), "{}", "text/xml", count);
        ASSERT_TRUE(loop.waitUntil([&] { return done == i + 1; }, 5000));
    }
    EXPECT_EQ(server.connections(), 1);
    // A call and the pictures of a site, all at once: they take turns on at most two.
    http.post(server.url("/call"), "{}", "text/xml", count);
    // One call and six pictures are started without waiting. With the three calls before, that
    // makes 3 + 1 + 6 = 10 replies.
    for (int i = 0; i < 6; ++i)
        http.get(server.url("/pic?" + std::to_string(i)), count);
    ASSERT_TRUE(loop.waitUntil([&] { return done == 10; }, 5000));
    EXPECT_EQ(server.count(), 10);
    EXPECT_LE(server.connections(), HttpClient::kMaxHostConnections);
}

TEST(HttpClientRealTime, RunsOnALoopInRealTimeToo) {
    Loop loop; // real clock: curl's own timers come from the loop's wait
    HttpTestServer server;
    server.route("GET", "/", HttpTestResponse::text("real"));
    std::optional<HttpReply> reply;
    HttpClient::shared().get(server.url("/"), [&](HttpReply& r) { reply = r; });
    ASSERT_TRUE(loop.waitUntil([&] { return reply.has_value(); }, 5000));
    EXPECT_EQ(reply->body, "real");
}

TEST_F(Fixture, AReplyPastItsSizeLimitIsAbandonedAsAFailure) {
    // 64 * 1024 = 65536, the number that the error text below must contain.
    const std::uint64_t limit = 64 * 1024;
    std::string big(32 * 1024 * 1024, 'x'); // a hostile server's reply, far past the limit
    struct Case {
        std::string target;
        std::size_t size;
        // Without a sent length the client cannot know the size beforehand and has to count the
        // bytes as they arrive. The limit is therefore tried in both ways, at exactly 65536 bytes
        // and at 65537.
        bool sendLength, ok;
    } cases[] = {
        {"/exact", limit, true, true},
        {"/exact-stream", limit, false, true},
        {"/over", limit + 1, true, false},
        {"/over-stream", limit + 1, false, false},
        {"/huge-stream", big.size(), false, false},
    };
    for (const Case& c : cases) {
        auto answer = HttpTestResponse::text(big.substr(0, c.size));
        answer.sendLength = c.sendLength;
        server.route("GET", c.target, answer);
    }
    server.route("GET", "/after", HttpTestResponse::text("fine"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        reply.reset();
        HttpRequest r;
        r.url = server.url(c.target);
        // The limit belongs to this one request and is not a setting of the shared client.
        r.maxReplyBytes = limit;
        http.request(r, keep());
        ASSERT_TRUE(waitReply());
        EXPECT_EQ(reply->ok, c.ok) << reply->error;
        if (c.ok) {
            EXPECT_EQ(reply->body.size(), c.size);
        } else {
            EXPECT_EQ(reply->error, "reply larger than 65536 bytes for " + server.url(c.target));
            EXPECT_TRUE(reply->body.empty()); // nothing of it is kept
        }
    }
    // The server and the client carry on; without a limit the size is the server's affair.
    reply.reset();
    http.get(server.url("/after"), keep());
    ASSERT_TRUE(waitReply());
    EXPECT_EQ(reply->body, "fine");
    reply.reset();
    // The same 65537-byte reply that failed above now succeeds, because this request sets no
    // limit.
    http.get(server.url("/over"), keep());
    ASSERT_TRUE(waitReply());
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(reply->body.size(), limit + 1);
}
