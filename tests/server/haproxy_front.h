#pragma once
// HAProxy with the shipped server/deploy/haproxy.cfg in front of one node, TLS on its fronts
// with a test certificate: the game's HTTPS and the chat's TLS port, the clear-text ports beside
// them on loopback, every port a free one of this test. The chat reaches the relay with a PROXY
// header, so the relay must trust 127.0.0.1 (the balancer's address).
#include "tests/support/TestAuthority.h"

#include "child_process.h"

#include <filesystem>
#include <memory>

namespace servertest {

class HaproxyFront {
public:
    // Whether HAProxy was found when the tests were built (scripts/deps.sh installs it).
    static bool available();
    // Starts it and waits (bounded) until the node's pictures come back through it.
    HaproxyFront(const std::filesystem::path& dir, const testsupport::TestCertificate& cert,
                 int nodeHttp, int nodeChat);
    int httpsPort() const { return https_; }
    int chatTlsPort() const { return chatTls_; }
    int httpPort() const { return http_; }

private:
    int https_, chatTls_, http_, chat_;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace servertest
