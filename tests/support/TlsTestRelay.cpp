/*
 * Echoes decrypted bytes over TLS from a single thread that serves one connection to its end
 * before accepting the next. The constructor loads the certificate and listens before starting
 * that thread, and the destructor stops and joins it before the socket and context go. Blocking
 * calls are bounded by short timeouts so that the stop flag is looked at regularly. The received
 * text is shared under the mutex, the counters and the flag as atomics.
 */
#include "tests/support/TlsTestRelay.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

// Held as a member, so the context is freed even when the constructor throws; SSL_CTX_free accepts
// null.
struct TlsTestRelay::Ctx {
    SSL_CTX* ctx = nullptr;
    ~Ctx() { SSL_CTX_free(ctx); }
};

TlsTestRelay::TlsTestRelay(const TestCertificate& cert) : ctx_(std::make_shared<Ctx>()) {
    ctx_->ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx_->ctx || SSL_CTX_use_certificate_chain_file(ctx_->ctx, cert.cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_->ctx, cert.key.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("the test's TLS relay did not take its certificate");
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd_, 16) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("the test's TLS relay found no port");
    // Port 0 was bound, so the number the system chose is read back through getsockname.
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

TlsTestRelay::~TlsTestRelay() {
    // The flag goes first so that the woken loop sees it; the descriptor is closed only after the
    // join, while nothing polls it any more.
    stop_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    thread_.join();
    ::close(listenFd_);
}

std::string TlsTestRelay::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void TlsTestRelay::run() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) // the bound only lets the destructor end the thread
            continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Counted before the handshake, so a client that refuses the certificate raises this but
        // not handshakes_.
        ++attempts_;
        // 50 ms: a silent client makes the TLS calls return with WANT_READ, and the loops test
        // stop_ again.
        timeval tv{0, 50 * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        SSL* ssl = SSL_new(ctx_->ctx);
        SSL_set_fd(ssl, fd);
        int rc = -1;
        while (!stop_) {
            rc = SSL_accept(ssl);
            if (rc == 1 || SSL_get_error(ssl, rc) != SSL_ERROR_WANT_READ)
                break;
            // SSL_get_error also looks at the thread's error queue, so leftovers would distort the
            // next result.
            ERR_clear_error();
        }
        if (rc == 1) {
            ++handshakes_;
            char buf[16384];
            while (!stop_) {
                std::size_t n = 0;
                if (SSL_read_ex(ssl, buf, sizeof buf, &n) == 1) {
                    {
                        std::lock_guard lock(mutex_);
                        received_.append(buf, n);
                    }
                    std::size_t sent = 0;
                    SSL_write_ex(ssl, buf, n, &sent);
                    continue;
                }
                int e = SSL_get_error(ssl, 0);
                ERR_clear_error();
                // A timeout goes round again; a TLS close or a protocol error ends the connection.
                if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_SYSCALL)
                    break;
                if (e == SSL_ERROR_SYSCALL && errno != EAGAIN && errno != EWOULDBLOCK)
                    break;
            }
        }
        ERR_clear_error();
        // SSL_set_fd leaves the descriptor with the caller, so it is closed separately.
        SSL_free(ssl);
        ::close(fd);
    }
}

} // namespace testsupport
