#pragma once
// A real TLS peer on 127.0.0.1 with an ephemeral port and the certificate a test gives it
// (OpenSSL), for the chat over TLS: it takes one connection at a time, records the bytes it
// decrypts and sends each arrival back, as a chat relay does. A handshake the client breaks off
// records nothing. Runs in its own thread; the accessors are safe from the test's thread.
#include "tests/support/TestAuthority.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class TlsTestRelay {
public:
    explicit TlsTestRelay(const TestCertificate& cert);
    ~TlsTestRelay();
    TlsTestRelay(const TlsTestRelay&) = delete;
    TlsTestRelay& operator=(const TlsTestRelay&) = delete;

    int port() const { return port_; }
    std::string received() const;
    int handshakes() const { return handshakes_; } // finished ones
    int attempts() const { return attempts_; }     // connections accepted

private:
    void run();
    struct Ctx;
    std::shared_ptr<Ctx> ctx_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> handshakes_{0}, attempts_{0};
    mutable std::mutex mutex_;
    std::string received_;
    std::thread thread_;
};

} // namespace testsupport
