/*
 * Builds the OpenSSL context of a TLS listener and turns library errors into text. Both files are
 * first read for the sake of plain error messages alone, their text being dropped, and OpenSSL
 * then loads them again from their paths, the certificate before the key.
 */
#include "net/tls_server.h"

#include <openssl/err.h>

#include <stdexcept>

namespace server {

std::string takeTlsErrors(const std::string& otherwise) {
    std::string text;
    // ERR_get_error() removes the oldest entry of this thread's queue and gives 0 once it is
    // empty.
    while (unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!text.empty())
            text += "; ";
        text += buf;
    }
    return text.empty() ? otherwise : text;
}

SslCtxPtr makeServerTlsContext(const TlsFiles& files) {
    // Plain messages for a missing or foreign file first; OpenSSL's own for the rest.
    readPemFile(files.cert, "TLS certificate");
    readPemFile(files.key, "TLS key");
    // Errors left by earlier calls on this thread would otherwise show up in the messages below.
    ERR_clear_error();
    SslCtxPtr ctx(SSL_CTX_new(TLS_server_method()));
    if (!ctx)
        throw std::runtime_error("TLS is not available: " + takeTlsErrors("no context"));
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    SSL_CTX_set_options(ctx.get(), SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_num_tickets(ctx.get(), 0);
    // SSL_write() may then report fewer bytes than it was given, so a writer must go on from the
    // count returned.
    SSL_CTX_set_mode(ctx.get(), SSL_MODE_ENABLE_PARTIAL_WRITE);
    if (SSL_CTX_use_certificate_chain_file(ctx.get(), files.cert.c_str()) != 1)
        throw std::runtime_error("cannot use the TLS certificate " + files.cert.string() + ": " +
                                 takeTlsErrors("not a certificate"));
    if (SSL_CTX_use_PrivateKey_file(ctx.get(), files.key.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("cannot use the TLS key " + files.key.string() + ": " +
                                 takeTlsErrors("not a private key"));
    if (SSL_CTX_check_private_key(ctx.get()) != 1)
        throw std::runtime_error("the TLS key " + files.key.string() +
                                 " does not match the certificate " + files.cert.string());
    return ctx;
}

} // namespace server
