#pragma once
// The server side of OpenSSL for the chat relay: a context with the operator's certificate and
// key, and the handles it makes, freed with their owners.
#include "net/pem_file.h"

#include <openssl/ssl.h>

#include <memory>
#include <string>

namespace server {

struct SslCtxFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SslFree {
    void operator()(SSL* s) const { SSL_free(s); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;
using SslPtr = std::unique_ptr<SSL, SslFree>;

// TLS 1.2 and 1.3 with OpenSSL's defaults otherwise, no renegotiation, no session tickets (a chat
// connection is made once per game). Throws std::runtime_error naming the file and what is wrong
// (missing, no PEM, a key that does not match the certificate).
SslCtxPtr makeServerTlsContext(const TlsFiles& files);

// OpenSSL's queued errors as one text (cleared); `otherwise` when there are none.
std::string takeTlsErrors(const std::string& otherwise);

} // namespace server
