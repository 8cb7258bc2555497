// The relay behind HAProxy run with the shipped server/deploy/haproxy.cfg, TLS on the balancer's
// front: players chat over TLS through it, the relay counts and names each by the address the
// PROXY header gives (distinct loopback addresses here), and a PROXY header sent straight to the
// relay by anybody but the balancer is refused.
#include "haproxy_front.h"
#include "server_fixture.h"
#include "tls_peer.h"

#include "tests/support/TestAuthority.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace servertest;

TEST(TlsBalancer, PlayersChatOverTlsThroughHaproxyAndTheRelayKnowsEachByHisOwnAddress) {
    if (!HaproxyFront::available())
        GTEST_SKIP() << "no haproxy (scripts/deps.sh installs it)";
    testsupport::TestAuthority ca;
    TempDir dir;
    TestServer srv({}, true, [](server::ServerConfig& c) {
        c.chat.trustedProxies = {"127.0.0.1"};
        c.chat.perAddress = 1; // one each: the players behind the balancer are told apart
    });
    std::mutex mutex;
    std::vector<std::string> heard;
    srv.server().chat().onAccepted([&](const std::string& address, const std::string& text) {
        std::lock_guard lock(mutex);
        heard.push_back(address + " " + text);
    });
    HaproxyFront lb(dir.path, ca.issue("127.0.0.1"), srv.port(), srv.server().chatPort());

    // Each announces himself, as the game's client does, and is at the relay once he hears it;
    // the second comes only then, so that the first one's line was said before he was there
    // (being ready is the balancer's handshake, not yet the relay's connection).
    TlsPeer a(lb.chatTlsPort(), ca.pem(), "127.0.0.1", "127.0.0.5");
    ASSERT_TRUE(a.ready()) << a.failure();
    a.send("<b>a</b>;");
    ASSERT_EQ(a.readUntil("<b>a</b>;"), "<b>a</b>;");
    TlsPeer b(lb.chatTlsPort(), ca.pem(), "127.0.0.1", "127.0.0.6");
    ASSERT_TRUE(b.ready()) << b.failure();
    b.send("<b>b</b>;");
    ASSERT_EQ(b.readUntil("<b>b</b>;"), "<b>b</b>;");
    EXPECT_EQ(a.readUntil("<b>b</b>;"), "<b>b</b>;");
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(heard, (std::vector<std::string>{"127.0.0.5 <b>a</b>;", "127.0.0.6 <b>b</b>;"}));
    }
    // A second connection of the same player's address is over his cap at the relay, although
    // the balancer's address holds them all.
    TlsPeer again(lb.chatTlsPort(), ca.pem(), "127.0.0.1", "127.0.0.5");
    EXPECT_TRUE(again.drainToClose());

    // Straight to the relay: a peer that is not the balancer naming somebody else.
    Peer forger(srv.server().chatPort(), 0, "127.0.0.7");
    forger.send("PROXY TCP4 10.9.8.7 127.0.0.1 4000 8081\r\n<b>forged</b>");
    EXPECT_TRUE(forger.drainToClose());
    a.send("end;");
    EXPECT_EQ(b.readUntil("end;"), "end;");
    std::lock_guard lock(mutex);
    EXPECT_EQ(heard.back(), "127.0.0.5 end;");
    EXPECT_EQ(heard.size(), 3u);
}
