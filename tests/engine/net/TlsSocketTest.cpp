// The TCP socket over TLS against real TLS peers on loopback, with a throw-away authority made by
// the openssl command line: the certificate and the host's name (address or DNS name) are
// verified; a peer that fails, or one that speaks clear text, is an I/O error and never sees a
// byte of what the client wanted to say.
#include "engine/core/Loop.h"
#include "engine/net/HttpClient.h"
#include "engine/net/TcpSocket.h"
#include "tests/support/TcpTestRelay.h"
#include "tests/support/TestAuthority.h"
#include "tests/support/TlsTestRelay.h"

#include <gtest/gtest.h>

using namespace engine;
using testsupport::TestAuthority;
using testsupport::TlsTestRelay;

namespace {
// Opens a secure TcpSocket to a loopback relay and records what happens as plain strings: events
// in order in one list, each piece of data in another. The connect listener sends a chat line at
// once, so what the relay received shows whether the client spoke before the peer was verified.
// Nothing moves until a test drives the loop. There is no default authority here: each test sets
// the file before it calls open(), and TearDown clears this process-wide setting again.
struct TlsSocket : ::testing::Test {
    static inline std::unique_ptr<TestAuthority> ca;
    static void SetUpTestSuite() { ca = std::make_unique<TestAuthority>(); }
    static void TearDownTestSuite() { ca.reset(); }
    void TearDown() override { HttpClient::setAuthorityFile(""); }

    Loop loop{Loop::Time::Virtual};
    std::shared_ptr<TcpSocket> socket;
    std::vector<std::string> events, reads;
    void open(const std::string& host, int port) {
        socket = TcpSocket::create(loop);
        // Leftovers from an earlier socket would satisfy the next wait before the new one had done
        // anything.
        events.clear();
        reads.clear();
        socket->addEventListener(Event::CONNECT, Callback<Event&>([this](Event&) {
                                     events.push_back("connect");
                                     socket->writeUTFBytes("[ <b>lin</b> 进入了游戏! ]");
                                     socket->flush();
                                 }));
        socket->addEventListener(Event::CLOSE,
                                 Callback<Event&>([this](Event&) { events.push_back("close"); }));
        socket->addEventListener(Event::IO_ERROR, Callback<Event&>([this](Event& e) {
                                     events.push_back("ioError:" + e.as<IOErrorEvent>()->text);
                                 }));
        socket->addEventListener(TcpSocket::SOCKET_DATA, Callback<Event&>([this](Event&) {
                                     // One entry for each data event, which may hold just a part
                                     // of the line, so readers join the entries.
                                     reads.push_back(socket->readUTFBytes());
                                 }));
        // Security is chosen before connecting, and the listeners are already in place, so no
        // early event is missed.
        socket->setSecure(true);
        socket->connect(host, port);
    }
};
} // namespace

TEST_F(TlsSocket, AVerifiedPeerByAddressOrNameHearsAndAnswers) {
    HttpClient::setAuthorityFile(ca->pem().string());
    TlsTestRelay relay(ca->issue("127.0.0.1")); // also for localhost
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        // The relay serves both hosts and its record keeps growing, so the second pass compares
        // only what came after this mark. The line is 31 bytes in UTF-8, so the mark is 0 for the
        // first host and 31 for the second.
        std::size_t before = relay.received().size();
        open(host, relay.port());
        // A second event also ends the wait: a close or an error after connecting then fails the
        // next check at once instead of running into the timeout.
        ASSERT_TRUE(loop.waitUntil([&] { return !reads.empty() || events.size() > 1; }, 10000));
        ASSERT_EQ(events, std::vector<std::string>{"connect"});
        ASSERT_TRUE(loop.waitUntil(
            [&] {
                std::string all;
                for (auto& r : reads)
                    all += r;
                return all == "[ <b>lin</b> 进入了游戏! ]";
            },
            10000));
        EXPECT_EQ(relay.received().substr(before), "[ <b>lin</b> 进入了游戏! ]");
        socket->close();
    }
}

TEST_F(TlsSocket, EveryPeerThatFailsVerificationIsAnIoErrorAndHearsNothing) {
    struct Case {
        const char* what;
        testsupport::TestCertificate cert;
        std::string authority; // "": the system's store
    };
    const Case cases[] = {
        {"a certificate for another name", ca->issue("other.example"), ca->pem()},
        {"an expired certificate", ca->issue("127.0.0.1", -1), ca->pem()},
        {"a self-signed certificate", ca->selfSigned("127.0.0.1"), ca->pem()},
        {"the private authority's certificate without it", ca->issue("127.0.0.1"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpClient::setAuthorityFile(c.authority);
        TlsTestRelay relay(c.cert);
        open("127.0.0.1", relay.port());
        ASSERT_TRUE(loop.waitUntil([&] { return !events.empty(); }, 10000));
        // Exactly one event: the error comes without a connect before it, so the listener that
        // writes has not run.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].rfind("ioError:certificate not trusted: ", 0), 0u) << events[0];
        EXPECT_FALSE(socket->connected());
        // A socket that failed refuses later writes by throwing rather than taking bytes that
        // would go nowhere.
        EXPECT_THROW(socket->writeUTFBytes("x"), std::runtime_error);
        // The relay itself agrees that no handshake was completed and no application data arrived.
        EXPECT_EQ(relay.handshakes(), 0);
        EXPECT_EQ(relay.received(), "");
    }
}

TEST_F(TlsSocket, AClearTextPeerOnTheTlsPortIsAnIoError) {
    HttpClient::setAuthorityFile(ca->pem().string());
    testsupport::TcpTestRelay clear; // echoes the client's hello back
    open("127.0.0.1", clear.port());
    ASSERT_TRUE(loop.waitUntil([&] { return !events.empty(); }, 10000));
    ASSERT_EQ(events.size(), 1u);
    // The client's own hello is no valid server answer, so this fails before any certificate is
    // judged and has a different prefix from the trust errors above.
    EXPECT_EQ(events[0].rfind("ioError:TLS handshake failed: ", 0), 0u) << events[0];
    // The relay did receive the hello, so its record is not empty, and only the absence of the
    // chat text can be checked.
    EXPECT_EQ(clear.received().find("进入了游戏"), std::string::npos);
}
