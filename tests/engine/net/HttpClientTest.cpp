/*
 * Drives the HTTP client against a local test server, and against libraries that cannot serve as
 * libcurl. A test sets up routes, starts a transfer and then turns the Loop until the completion
 * callback has stored a reply; callbacks arrive only on those turns, so the checks must come after
 * the wait. The Loop is made before a client is touched. Most tests share one client through the
 * fixture, while the last two look at how a failed library load is reported.
 */
#include "engine/net/HttpClient.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/net/CurlLibrary.h"
#include "tests/support/HttpTestServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <dlfcn.h>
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
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    // Zeroing the address leaves the port at 0, which asks the kernel to pick a free one;
    // getsockname then tells which it was. The socket never listens and is closed before the port
    // is used, so a connection there is refused.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The port is stored in network byte order. On a little-endian machine 40000 (0x9C40) would
    // otherwise read as 16540 (0x409C).
    return ntohs(a.sin_port);
}

// Members are destroyed in reverse order, so the loop, declared first, outlives the server and the
// stored reply.
struct Fixture : ::testing::Test {
    Loop loop{Loop::Time::Virtual};
    HttpTestServer server;
    HttpClient& http = HttpClient::shared();
    // Empty means that no reply has come yet, which a failed reply is not. Reset it before a
    // further request, or waitReply returns at once with the old answer.
    std::optional<HttpReply> reply;
    HttpClient::Complete keep() {
        return [this](HttpReply& r) { reply = r; };
    }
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
    // The last report must show the whole body, both as received and as total. Below, only the
    // received counts are compared: they may repeat but not fall.
    EXPECT_EQ(progress.back(), (std::pair<std::uint64_t, std::uint64_t>{200000, 200000}));
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(progress[i - 1].first, progress[i].first);
}

TEST_F(Fixture, PostSendsBodyAndContentTypeAsGiven) {
    // Echoing type and body in one string lets a single comparison check both. The type is plainly
    // not derived from the JSON body, and the two Chinese characters take six bytes in UTF-8, so a
    // length counted in characters would cut the body short.
    server.route("POST", "/echo", [](const HttpTestRequest& r) {
        return HttpTestResponse::text(r.header("content-type") + "|" + r.body);
    });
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
    server.route("", "/later",
                 [](const HttpTestRequest& r) { return HttpTestResponse::text(r.cookie("sid")); });
    http.post(server.url("/login"), "{}", "text/xml", keep());
    ASSERT_TRUE(waitReply());
    // Two requests, since a cookie sent only once would still pass the first. Each reply body is
    // the sid the server saw.
    for (std::string target : {"/later/a", "/later/b"}) {
        reply.reset();
        http.post(server.url(target), "{}", "text/xml", keep());
        ASSERT_TRUE(waitReply());
        EXPECT_EQ(reply->body, "s3cr3t") << target;
    }
}

TEST_F(Fixture, FailuresAreReportedInPlainWords) {
    // One failure from the server, one from connecting and one from the scheme. Status stays 0
    // where no HTTP reply was received.
    struct Case {
        std::string url, expected;
        long status;
    };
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
    // Both requests must have reached the server before they are cancelled; otherwise the test
    // might only cover transfers that had not been sent.
    ASSERT_TRUE(
        loop.waitUntil([&] { return server.count("/held") == 1 && server.count("/never") == 1; }));
    http.cancel(held);
    http.cancel(never); // the client hangs up on a request that is never answered
    // Only the held reply is there to release; the request that is never answered does not count.
    EXPECT_EQ(server.release(), 1);
    // This later transfer gives the loop turns in which a stray callback would show up. It also
    // needs one of the few connections allowed per host, so the cancelled ones must have given
    // theirs up.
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
        http.post(server.url("/call"), "{}", "text/xml", count);
        // Waiting for each call before the next keeps them from overlapping, which could open a
        // second connection and break the count of one below.
        ASSERT_TRUE(loop.waitUntil([&] { return done == i + 1; }, 5000));
    }
    EXPECT_EQ(server.connections(), 1);
    // A call and the pictures of a site, all at once: they take turns on at most two.
    http.post(server.url("/call"), "{}", "text/xml", count);
    for (int i = 0; i < 6; ++i)
        http.get(server.url("/pic?" + std::to_string(i)), count);
    // Ten is the three calls above, one more call and six pictures.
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
    const std::uint64_t limit = 64 * 1024;
    std::string big(32 * 1024 * 1024, 'x'); // a hostile server's reply, far past the limit
    // The limit is inclusive: 65536 bytes pass and 65537 fail. The stream cases announce no
    // length, so the excess can be noticed only while the body arrives.
    struct Case {
        std::string target;
        std::size_t size;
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
    // The same address that failed above now delivers all 65537 bytes, so the limit belongs to the
    // request and does not linger in the client.
    http.get(server.url("/over"), keep());
    ASSERT_TRUE(waitReply());
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(reply->body.size(), limit + 1);
}

TEST(HttpClientLibrary, LibcurlIsLoadedByTheFirstClientNotAtStartUp) {
    // In a process of its own (the test binary run again for this test alone), where nothing
    // has made a client yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto loaded = [] {
        // RTLD_NOLOAD gives a handle only if the library is already in the process and never loads
        // it, so asking does not change the answer. A handle obtained this way still adds a
        // reference, which dlclose gives back.
        void* h = ::dlopen(CurlLibrary::kDefaultFile, RTLD_NOW | RTLD_NOLOAD);
        if (h)
            ::dlclose(h);
        return h != nullptr;
    };
    // The exit code tells the failures apart: 1 if libcurl was there before a client was made, 2
    // if making one did not load it.
    EXPECT_EXIT(
        {
            if (loaded())
                std::_Exit(1);
            Loop loop{Loop::Time::Virtual};
            HttpClient::shared();
            std::_Exit(loaded() ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(HttpClientLibrary, WithoutLibcurlEveryTransferFailsNamingTheLibraryOnALaterTurn) {
    Loop loop{Loop::Time::Virtual};
    // Capturing must start before the client is built, because the message is expected as soon as
    // its constructor returns.
    LogCapture log;
    auto missing = CurlLibrary::open("libcurl-not-installed.so.4");
    ASSERT_FALSE(missing->ok());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the loader's own wording after it is left open.
    EXPECT_EQ(missing->error().rfind("libcurl-not-installed.so.4 cannot be loaded: ", 0), 0u)
        << missing->error();
    HttpClient http(loop, missing);
    EXPECT_TRUE(log.contains("HTTP is not available: libcurl-not-installed.so.4 cannot be loaded"))
        << log.text();

    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/index.php";
    std::optional<HttpReply> reply;
    http.post(url, "{}", "text/xml", [&](HttpReply& r) { reply = r; });
    EXPECT_FALSE(reply.has_value()); // never inside the call that started it
    ASSERT_TRUE(loop.waitUntil([&] { return reply.has_value(); }, 5000));
    EXPECT_FALSE(reply->ok);
    // The exact text shows that the missing library caused the failure; an attempted connection to
    // the closed port would be reported as refused.
    EXPECT_EQ(reply->error, "HTTP is not available for " + url + ": " + missing->error());
    EXPECT_EQ(http.activeCount(), 0u);
    // The cookie calls must also work with no library behind the client.
    EXPECT_TRUE(http.cookies().empty());
    http.clearCookies();
}

TEST(HttpClientLibrary, ALibraryWithoutCurlsFunctionsIsRefusedByName) {
    // libm opens, but is no libcurl: a wrong file named in place of libcurl is said so.
    auto wrong = CurlLibrary::open("libm.so.6");
    ASSERT_FALSE(wrong->ok());
    // Only the first missing function is checked, so the rest of the list may change freely.
    EXPECT_NE(wrong->error().find("libm.so.6 lacks functions the game needs (curl_global_init"),
              std::string::npos)
        << wrong->error();
}
