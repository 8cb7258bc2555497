#pragma once
// The PROXY protocol header (versions 1 and 2) a balancer in front of the relay sends first on
// each connection, naming the client it speaks for. Read without a byte past the header: `want()`
// says how many bytes to read next, so what follows (the client's own bytes, or its TLS
// handshake) stays in the socket for whoever reads it next.
//
// Only a peer the operator names as a proxy may send one (ChatConfig::trustedProxies); from any
// other a header is refused, never believed (looksLikeProxyHeader()).
#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>

namespace server {

class ProxyHeaderReader {
public:
    enum class State { more, done, bad };
    // Bytes to read next (at least 1 while more are due, 0 once done or bad).
    size_t want() const;
    // Takes at most want() bytes.
    State feed(std::string_view bytes);
    State state() const { return state_; }
    // Once done: the client the proxy speaks for; none when the header names none (version 1's
    // UNKNOWN, version 2's LOCAL command or an address family other than TCP over IPv4 or IPv6:
    // the proxy's own connection, a health check).
    const std::optional<sockaddr_storage>& source() const { return source_; }
    // Once bad: what is wrong, in plain words.
    const std::string& error() const { return error_; }

    static constexpr size_t kMaxV1 = 107; // the protocol's bound on a version 1 line, CRLF included

private:
    State fail(std::string why);
    State parseV1();
    State parseV2();
    std::string buf_;
    State state_ = State::more;
    std::optional<sockaddr_storage> source_;
    std::string error_;
};

// Whether the first bytes of a connection are (the start of) a PROXY header: "PROXY" or the
// first six bytes of version 2's signature. Shorter starts are not judged.
bool looksLikeProxyHeader(std::string_view first);

} // namespace server
