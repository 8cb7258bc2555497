/*
 * Runs the client half of TLS on a socket the caller has already connected, turning OpenSSL
 * results into a Status the caller can poll on. The constructor only sets up verification and the
 * expected peer name; handshake() exchanges the first bytes and is called again after WantRead or
 * WantWrite until it gives Done. The I/O calls empty OpenSSL's error queue first, because
 * SSL_get_error consults that queue as well as the return code. Results other than success go
 * through status(), which leaves the reason for a failure in error_.
 */
#include "engine/net/TlsSession.h"

#include "engine/net/HttpClient.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <stdexcept>

namespace engine {
namespace {

struct CtxFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SslFree {
    void operator()(SSL* s) const { SSL_free(s); }
};

// inet_pton gives 1 only for a complete literal: "::1" passes, "[::1]" and DNS names do not. 16
// bytes hold the larger (IPv6) form.
bool isIpAddress(const std::string& host) {
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 ||
           inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// ERR_get_error removes the entry it returns, so this also drains the queue; the text is empty
// when nothing was queued.
std::string queuedErrors() {
    std::string text;
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!text.empty())
            text += "; ";
        text += buf;
    }
    return text;
}

} // namespace

// Members are destroyed in reverse order, so the session goes before its context.
struct TlsSession::Handles {
    std::unique_ptr<SSL_CTX, CtxFree> ctx;
    std::unique_ptr<SSL, SslFree> ssl;
};

TlsSession::TlsSession(int fd, const std::string& host)
    : h_(std::make_unique<Handles>()), host_(host) {
    ERR_clear_error();
    h_->ctx.reset(SSL_CTX_new(TLS_client_method()));
    if (!h_->ctx)
        throw std::runtime_error("TLS is not available: " + queuedErrors());
    SSL_CTX* ctx = h_->ctx.get();
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // With no callback, OpenSSL's own verdict stands and a bad chain aborts the handshake.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    std::string ca = HttpClient::authorityFile();
    // An authority file that cannot be loaded leaves nothing trusted: the handshake fails.
    if (ca.empty() ? SSL_CTX_set_default_verify_paths(ctx) != 1
                   : SSL_CTX_load_verify_locations(ctx, ca.c_str(), nullptr) != 1)
        ERR_clear_error();
    // The session takes its settings from the context here, so the context must be configured
    // before this.
    h_->ssl.reset(SSL_new(ctx));
    if (!h_->ssl)
        throw std::runtime_error("TLS is not available: " + queuedErrors());
    SSL* ssl = h_->ssl.get();
    // The descriptor stays the caller's: freeing the session does not close it.
    SSL_set_fd(ssl, fd);
    // Addresses are matched against the certificate's IP entries, and SNI carries DNS names only,
    // hence two setups.
    if (isIpAddress(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl, host.c_str());
        SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        SSL_set1_host(ssl, host.c_str());
    }
    // SSL_do_handshake fails unless the role has been chosen.
    SSL_set_connect_state(ssl);
}

// Defaulted here, where Handles is complete and unique_ptr can delete it.
TlsSession::~TlsSession() = default;

TlsSession::Status TlsSession::status(int rc, const char* what) {
    int e = SSL_get_error(h_->ssl.get(), rc);
    switch (e) {
    case SSL_ERROR_WANT_READ:
        return Status::WantRead;
    case SSL_ERROR_WANT_WRITE:
        return Status::WantWrite;
    case SSL_ERROR_ZERO_RETURN:
        return Status::Closed;
    default:
        break;
    }
    // Checked before the queue so that a rejected certificate is named as the cause. read()
    // searches this text for the word "certificate".
    long verify = SSL_get_verify_result(h_->ssl.get());
    if (verify != X509_V_OK)
        error_ = std::string("certificate not trusted: ") + X509_verify_cert_error_string(verify);
    else if (std::string q = queuedErrors(); !q.empty())
        error_ = std::string(what) + ": " + q;
    else
        error_ = std::string(what) + ": the connection was cut";
    ERR_clear_error();
    return Status::Failed;
}

TlsSession::Status TlsSession::handshake() {
    ERR_clear_error();
    int rc = SSL_do_handshake(h_->ssl.get());
    if (rc == 1)
        return Status::Done;
    Status s = status(rc, "TLS handshake failed");
    // A close before the handshake is complete leaves no session to read from, so it counts as a
    // failure.
    return s == Status::Closed ? Status::Failed : s;
}

TlsSession::Status TlsSession::read(char* buf, std::size_t size, std::size_t& got) {
    ERR_clear_error();
    got = 0;
    int rc = SSL_read_ex(h_->ssl.get(), buf, size, &got);
    if (rc == 1)
        return Status::Done;
    Status s = status(rc, "TLS read failed");
    // A peer that hangs up without close_notify has ended the stream as far as the chat goes.
    if (s == Status::Failed && SSL_get_error(h_->ssl.get(), rc) == SSL_ERROR_SYSCALL &&
        error_.find("certificate") == std::string::npos)
        return Status::Closed;
    return s;
}

TlsSession::Status TlsSession::write(const char* data, std::size_t size, std::size_t& sent) {
    ERR_clear_error();
    sent = 0;
    // Partial writes are not enabled, so Done means all of the data was taken. After WantRead or
    // WantWrite the call must be repeated with the same buffer and size.
    int rc = SSL_write_ex(h_->ssl.get(), data, size, &sent);
    if (rc == 1)
        return Status::Done;
    return status(rc, "TLS write failed");
}

bool TlsSession::pending() const {
    return SSL_pending(h_->ssl.get()) > 0;
}

} // namespace engine
