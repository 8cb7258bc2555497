// HTTPS through the engine's client against real TLS servers on loopback, with a throw-away
// authority made by the openssl command line: the peer and its name are verified, against the
// system's store or the one authority file named, and whatever fails is a failed transfer in
// plain words, with nothing of the request sent.
#include "engine/core/Loop.h"
#include "engine/net/HttpClient.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TestAuthority.h"
#include "tests/support/TlsTestServer.h"

#include <gtest/gtest.h>

#include <optional>

using namespace engine;
using testsupport::TestAuthority;
using testsupport::TlsTestServer;

namespace {

// Posts JSON through the shared client to a TLS server on loopback and checks both ends: the reply
// that came back and the requests the server recorded. The reply arrives by callback while a
// virtual-time loop is driven, and the fixture holds it until the wait ends. One authority serves
// the whole suite, since each test needs certificates that chain to it. The authority file is a
// static setting of the client, so it is set before every test, may be changed before a post, and
// is put back to "" afterwards so that it does not leak into other suites.
struct Https : ::testing::Test {
    static inline std::unique_ptr<TestAuthority> ca;
    static void SetUpTestSuite() { ca = std::make_unique<TestAuthority>(); }
    static void TearDownTestSuite() { ca.reset(); }
    void SetUp() override { HttpClient::setAuthorityFile(ca->pem().string()); }
    void TearDown() override { HttpClient::setAuthorityFile(""); }

    Loop loop{Loop::Time::Virtual};
    HttpClient& http = HttpClient::shared();
    std::optional<HttpReply> reply;
    HttpReply post(const std::string& url) {
        // Clears the last reply first, or the wait below would end at once on the old one in tests
        // that post twice.
        reply.reset();
        http.post(url, R"({"name":"lin","password":"5f4dcc3b5aa765d61d8327deb882cf99"})",
                  "text/xml", [this](HttpReply& r) { reply = r; });
        // A timeout is recorded as a failure but does not stop the test: the caller then gets a
        // default HttpReply.
        EXPECT_TRUE(loop.waitUntil([&] { return reply.has_value(); }, 10000));
        return reply.value_or(HttpReply{});
    }
};

} // namespace

TEST_F(Https, AVerifiedPeerIsServedAndItsCookieComesBack) {
    TlsTestServer server(ca->issue("127.0.0.1"), "{\"s\":1}");
    HttpReply r = post(server.url("/index.php?/user/login"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, "{\"s\":1}");
    r = post(server.url("/index.php?/map/get"));
    ASSERT_TRUE(r.ok) << r.error;
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].body.find("5f4dcc3b5aa765d61d8327deb882cf99"), std::string::npos);
    // The second post carries the cookie although the test never sets one: the client kept it from
    // the first answer.
    EXPECT_EQ(seen[1].cookie, "vnk_session=from-the-test-server");
}

TEST_F(Https, EveryPeerThatFailsVerificationIsAFailureAndGetsNothing) {
    struct Case {
        const char* what;
        std::optional<testsupport::TestCertificate> cert; // none: clear text on the TLS port
        std::string authority;                            // "": the system's store
        const char* says;
    };
    // Each row departs from the working setup of the first test in one respect. The fourth uses a
    // good certificate and changes only the authority the client is given.
    const Case cases[] = {
        {"a certificate for another name", ca->issue("other.example"), ca->pem(),
         "certificate not trusted"},
        {"an expired certificate", ca->issue("127.0.0.1", -1), ca->pem(),
         "certificate not trusted"},
        {"a self-signed certificate", ca->selfSigned("127.0.0.1"), ca->pem(),
         "certificate not trusted"},
        {"the private authority's, without it", ca->issue("127.0.0.1"), "",
         "certificate not trusted"},
        {"a clear-text server on the TLS port", std::nullopt, ca->pem(),
         "secure connection failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the authority SetUp chose, and must come before the post that is to use it.
        HttpClient::setAuthorityFile(c.authority);
        TlsTestServer server(c.cert);
        std::string url = server.url("/index.php?/user/login");
        HttpReply r = post(url);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.status, 0);
        // rfind from position 0 equal to 0 means "starts with": the reason and the URL are fixed,
        // and any detail after them is free.
        EXPECT_EQ(r.error.rfind(std::string(c.says) + " for " + url, 0), 0u) << r.error;
        EXPECT_TRUE(server.requests().empty()) << server.seenText();
    }
}

TEST_F(Https, AnAuthorityFileThatCannotBeReadFailsEveryTransfer) {
    TlsTestServer server(ca->issue("127.0.0.1"));
    // The server's certificate is a good one, so the unreadable file is the only cause left for a
    // failure.
    HttpClient::setAuthorityFile((ca->folder() / "missing.pem").string());
    HttpReply r = post(server.url("/x"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("the certificate authority file cannot be read"), std::string::npos)
        << r.error;
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Https, ARedirectFromHttpsToClearTextIsNotFollowed) {
    testsupport::HttpTestServer clear;
    clear.route("", "/", testsupport::HttpTestResponse::text("clear"));
    TlsTestServer server(ca->issue("127.0.0.1"));
    server.redirectMovedTo(clear.url("/index.php?/user/login"));
    std::string url = server.url("/moved");
    HttpReply r = post(url);
    EXPECT_FALSE(r.ok);
    // The message names the URL that was asked for, not the one the redirect led to.
    EXPECT_EQ(r.error, "redirected from https to clear text for " + url);
    EXPECT_EQ(clear.count(), 0);
    // To https it is followed.
    TlsTestServer target(ca->issue("127.0.0.1"), "there");
    // The same URL again with only the target changed, so the scheme of the target decides the
    // outcome.
    server.redirectMovedTo(target.url("/index.php?/user/login"));
    r = post(url);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, "there");
}
