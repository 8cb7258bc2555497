#pragma once
// A raw TLS chat peer on loopback (OpenSSL), for the relay over TLS and through a balancer: it
// verifies the relay's certificate and name against a test authority, optionally from another
// loopback source address, and sends and reads like Peer. Every wait is bounded.
#include <openssl/ssl.h>

#include <filesystem>
#include <memory>
#include <string>

namespace servertest {

class TlsPeer {
public:
    // `from`: a loopback source address other than 127.0.0.1 (e.g. "127.0.0.5").
    TlsPeer(int port, const std::filesystem::path& authority, const std::string& name = "127.0.0.1",
            const char* from = nullptr);
    ~TlsPeer();
    TlsPeer(const TlsPeer&) = delete;
    TlsPeer& operator=(const TlsPeer&) = delete;

    // The handshake finished and the relay's certificate and name were verified.
    bool ready() const { return ready_; }
    const std::string& failure() const { return failure_; }
    void send(const std::string& s);
    // Reads until what came contains `end`, the peer closed, or the bounded wait ended.
    std::string readUntil(const std::string& end, int timeoutMs = 5000);
    // Reads until the peer closes; false when it did not close in time.
    bool drainToClose(int timeoutMs = 5000);

private:
    struct CtxFree {
        void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
    };
    struct SslFree {
        void operator()(SSL* s) const { SSL_free(s); }
    };
    // Waits for the socket as OpenSSL asked (after `rc`); false on a failure or time-out.
    bool waitFor(int rc, int timeoutMs);
    int fd_ = -1;
    std::unique_ptr<SSL_CTX, CtxFree> ctx_;
    std::unique_ptr<SSL, SslFree> ssl_;
    bool ready_ = false, closed_ = false;
    std::string failure_;
};

} // namespace servertest
