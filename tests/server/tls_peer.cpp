/*
 * Connects in the constructor, which runs the TLS handshake to its end, and afterwards does its
 * I/O in the calling thread. An OpenSSL call that cannot finish passes its result to waitFor,
 * which polls in the direction OpenSSL asked for, and the call is then made again. ready_ gates
 * sending and reading, so a peer whose handshake failed reads nothing; closed_, set while reading,
 * ends later reads at once.
 */
#include "tls_peer.h"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace servertest {

TlsPeer::TlsPeer(int port, const std::filesystem::path& authority, const std::string& name,
                 const char* from) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (from) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        failure_ = "no connection";
        return;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    ctx_.reset(SSL_CTX_new(TLS_client_method()));
    SSL_CTX_set_verify(ctx_.get(), SSL_VERIFY_PEER, nullptr);
    SSL_CTX_load_verify_locations(ctx_.get(), authority.c_str(), nullptr);
    ssl_.reset(SSL_new(ctx_.get()));
    SSL_set_fd(ssl_.get(), fd_);
    unsigned char ip[16];
    // A dotted IPv4 name is matched against the certificate's address entries and sent without
    // SNI, which allows no literal addresses; a host name is sent as SNI and matched as a DNS
    // name. Either must be set before SSL_connect, which does the checking.
    if (inet_pton(AF_INET, name.c_str(), ip) == 1) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_.get()), name.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl_.get(), name.c_str());
        SSL_set1_host(ssl_.get(), name.c_str());
    }
    for (;;) {
        int rc = SSL_connect(ssl_.get());
        if (rc == 1) {
            ready_ = true;
            return;
        }
        if (!waitFor(rc, 10'000)) {
            char buf[256] = "the handshake failed";
            if (unsigned long e = ERR_get_error())
                ERR_error_string_n(e, buf, sizeof buf);
            failure_ = buf;
            ERR_clear_error();
            return;
        }
    }
}

TlsPeer::~TlsPeer() {
    ssl_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

bool TlsPeer::waitFor(int rc, int timeoutMs) {
    int e = SSL_get_error(ssl_.get(), rc);
    if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE)
        return false;
    pollfd p{fd_, static_cast<short>(e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

void TlsPeer::send(const std::string& s) {
    size_t done = 0;
    while (ready_ && done < s.size()) {
        size_t wrote = 0;
        // A call that would block must be repeated with the same data and length; done moves only
        // on success, so the retry does that.
        int rc = SSL_write_ex(ssl_.get(), s.data() + done, s.size() - done, &wrote);
        if (rc == 1)
            done += wrote;
        else if (!waitFor(rc, 5000))
            break;
    }
    if (done != s.size())
        ADD_FAILURE() << "could not send " << s.size() << " bytes over TLS";
}

std::string TlsPeer::readUntil(const std::string& end, int timeoutMs) {
    std::string got;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (ready_ && !closed_ && got.find(end) == std::string::npos) {
        char buf[16384];
        size_t n = 0;
        int rc = SSL_read_ex(ssl_.get(), buf, sizeof buf, &n);
        if (rc == 1) {
            got.append(buf, n);
            continue;
        }
        // Looked at only when no data is at hand. With 5000 ms allowed and 1200 gone, the next
        // wait gets 3800.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            break;
        if (!waitFor(rc, static_cast<int>(left))) {
            // Still wanting to read means that the time ran out and the connection remains usable.
            // The error queue is cleared because old entries would mislead the next SSL_get_error.
            closed_ = SSL_get_error(ssl_.get(), rc) != SSL_ERROR_WANT_READ;
            ERR_clear_error();
            if (!closed_)
                break; // the wait ended
        }
    }
    return got;
}

bool TlsPeer::drainToClose(int timeoutMs) {
    // The leading NUL keeps ordinary chat text from ending the read early.
    readUntil(std::string(1, '\0') + "never", timeoutMs);
    return closed_;
}

} // namespace servertest
