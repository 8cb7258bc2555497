#pragma once
// A real HTTPS server on 127.0.0.1 with an ephemeral port and the certificate a test gives it
// (cpp-httplib's SSLServer on OpenSSL), or the same server speaking clear text on a port a client
// takes for a TLS port. It answers every request with `reply` and records what reached it, so
// that a test can say what a client sent, or that nothing did.
//
//   testsupport::TlsTestServer server(cert);            // cert from TestAuthority
//   server.url("/x");                                   // "https://127.0.0.1:<port>/x"
//   server.requests();                                  // what arrived, decrypted
#include "tests/support/TestAuthority.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace testsupport {

struct TlsTestServer {
    struct Seen {
        std::string method, target, body, cookie;
    };
    // With a certificate: HTTPS. Without: clear HTTP (a clear-text server on a "TLS" port).
    explicit TlsTestServer(std::optional<TestCertificate> cert, std::string reply = "{\"s\":1}",
                           std::string host = "127.0.0.1");
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    int port() const { return port_; }
    // An https:// address on this server (also when it speaks clear text).
    std::string url(const std::string& target) const;
    std::vector<Seen> requests() const;
    // From now on, "/moved" is answered with a redirect (302) to `location`.
    void redirectMovedTo(std::string location);
    // Everything that arrived in one text: targets, bodies and cookies.
    std::string seenText() const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> listenEnded_{false};
    std::string host_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
    std::string moved_;
};

} // namespace testsupport
