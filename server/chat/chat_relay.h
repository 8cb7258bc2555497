#pragma once
// The chat relay: the bytes read from one connection are written to every connection, the
// sender's included, as they came (no framing; the client shows each arrival as one line),
// except that markup other than the game's own bold and font tags is neutralised. Each
// connection's bytes are filtered as one stream (chat_markup.h), so a long line is relayed whole,
// with its tags and characters intact, however the reads split it.
//
// One thread polls all sockets. A sender is held to a byte rate before its text is fanned out:
// per connection and per client address (so that one address with many connections is held as
// one), counted in the bytes the readers get (markup escaping makes "<" four bytes). A connection
// may also have a burst of reads and then a steady number per second relayed. A sender past a
// limit is not read from until it may send again: its bytes wait in the kernel, its own socket
// fills, and nothing it sent is lost.
//
// Writes never block: each connection has its own queue of what it has still to get. A reader
// that falls behind (its queue past `maxOutBuffer`) loses pieces that it has not begun to get,
// and is told so by one red line of its own before the rest; only a reader that takes (next to)
// nothing for `stallMs` while text waits for it is closed. So a flood, or one slow peer, never
// costs anybody else his connection. The queue is shared fairly between the senders' addresses:
// the piece lost is the oldest of the address that has most bytes waiting in it, so a sender at
// a player's rate gets through to every reader, whatever the others send and however slowly the
// reader reads.
//
// Slots: at most `maxConnections` in all and `perAddress` from one address; when all are taken,
// a newcomer takes the place of the connection silent longest of the address with most
// connections (closed: the client shows its connection as closed). A connection that
// sends nothing within `greetMs` of connecting is closed (the game's client announces its player
// at once); one that has spoken is closed after `idleMs` of silence when that is set (the game's
// client does not reconnect, so it is off by default: a player who only reads stays).
//
// TLS: with a certificate and key the relay speaks only TLS (OpenSSL, TLS 1.2 and 1.3) and
// everything above holds of the decrypted bytes. A connection's TLS handshake, and behind a
// balancer its PROXY header, come before it may chat: they are read without blocking, like any
// read, and are bounded by `greetMs` as a silent newcomer is. A peer that speaks clear text, sends
// a PROXY header without being a trusted proxy, or fails its handshake is closed at once, with a
// line on the server's log; none of that costs another connection anything.
//
// Behind a balancer (`trustedProxies`), a connection from a trusted proxy must begin with a PROXY
// header (net/proxy_header.h, versions 1 and 2), and the client it names is the connection's
// address for every per-address limit and for the chat bus. Nobody else's PROXY header is
// believed: from any other peer, and from a client behind the proxy, one is refused.
#include "clock.h"
#include "limit_defaults.h"
#include "net/listen_socket.h"
#include "net/pem_file.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace server {

struct ChatConfig {
    std::string host = "127.0.0.1";
    int port = 8081; // 0: any free port
    // Connections in all; when full, a newcomer takes the place of the connection silent longest
    // of the address with most connections (that one is closed).
    size_t maxConnections = limits::kChatConnections;
    size_t perAddress = limits::kChatPerAddress;
    size_t maxRead = limits::kChatMaxRead;        // bytes read from a connection at once
    size_t maxOutBuffer = limits::kChatOutBuffer; // bytes queued for one reader; past it, see above
    int sendBuffer =
        limits::kChatSendBuffer; // kernel send buffer of each connection, bounds hidden queues
    double ratePerSecond = limits::kChatReadsPerSecond; // reads relayed per second, steadily
    double burst = limits::kChatReadBurst;              // and at once
    // Bytes (as relayed, after escaping) one connection may have fanned out, per second and at
    // once; a player's line is well under 1 KiB.
    double bytesPerSecond = limits::kChatBytesPerSecond;
    double burstBytes = limits::kChatBurstBytes;
    // The same for all connections of one client address together (an IPv6 /64 is one address).
    // The lines of an address said on another node (chat_bus.h) are held to the same rate here.
    double addressBytesPerSecond = limits::kChatAddressBytesPerSecond;
    double addressBurstBytes = limits::kChatAddressBurstBytes;
    // A reader with text waiting all this time that took less than `stallBytes` of it is closed.
    std::int64_t stallMs = limits::kChatStallMs;
    size_t stallBytes = limits::kChatStallBytes;
    std::int64_t greetMs = limits::kChatGreetMs; // first bytes due within this after connecting
    std::int64_t idleMs = 0; // silence after which a connection is closed; 0: never
    TlsFiles tls;            // the relay over TLS with this certificate and key; none: clear text
    // The balancers' addresses (numeric, as net/client_address.h's normalAddress() writes them),
    // whose PROXY header names the client; empty: no peer's is believed.
    std::vector<std::string> trustedProxies;
};

struct ChatStats {
    size_t connections = 0;
    std::uint64_t relayed = 0;   // reads relayed
    std::uint64_t throttled = 0; // times a connection was paused by a rate limit
    size_t paused = 0;           // connections held by a rate limit now
    std::int64_t clockMs = 0;    // the relay's time as of its latest round (what `paused` is at)
    std::uint64_t lost = 0;      // pieces readers lost because they were too far behind
    std::uint64_t stalled = 0;   // connections closed because they read nothing for stallMs
    std::uint64_t refused = 0;   // connections refused at a cap
    std::uint64_t timedOut = 0;  // connections closed for silence
    std::uint64_t evicted = 0;   // connections closed to make room for a newcomer
    std::uint64_t remoteHeld =
        0; // pieces from other nodes dropped: their address was over its rate
    // Connections closed before they could chat: a TLS handshake that failed (clear text on the
    // TLS port), a PROXY header refused or malformed, a client over its address's cap behind a
    // proxy.
    std::uint64_t badStarts = 0;
};

// The red line a reader gets in place of the `count` pieces it was too far behind to get.
std::string chatLostNotice(std::uint64_t count);

class ChatRelay {
public:
    // Throws std::runtime_error naming the file when the TLS certificate or key cannot be used.
    ChatRelay(ChatConfig config, Clock clock);
    ~ChatRelay();
    ChatRelay(const ChatRelay&) = delete;
    ChatRelay& operator=(const ChatRelay&) = delete;

    // Binds and listens; returns the port. Throws std::runtime_error naming the address and the
    // reason when it cannot.
    int bind();
    // Starts relaying (binding first if bind() was not called); returns the port.
    int start();
    void stop();
    // Makes the relay look at the clock now (time-outs, rate refills) instead of at its next
    // periodic look; for a clock that was moved.
    void wake();

    // Several relays of one world (chat_bus.h): `hook` sees every piece of text this relay
    // accepted from its own connections (filtered, within the sender limits) with the sender's
    // address, on the relay's thread, as it is relayed here; an empty hook removes it. deliver()
    // relays text that another relay accepted from `source` (its node and the sender's address)
    // to this relay's connections, held to the byte rate of one address; any thread may call it.
    using AcceptedHook = std::function<void(const std::string& address, const std::string& text)>;
    void onAccepted(AcceptedHook hook);
    void deliver(std::string source, std::string text);
    // Several pieces (source, text) at once, in order: they are fanned out in one round, before
    // any of them is written to a connection.
    void deliver(std::vector<std::pair<std::string, std::string>> pieces);
    // The longest piece this relay fans out from one read of a connection (escaping included):
    // the bound on what it takes from another relay too.
    size_t maxPiece() const;

    ChatStats stats() const;
    // Waits (at most `timeoutMs`) until the statistics satisfy the predicate.
    bool waitFor(const std::function<bool(const ChatStats&)>& pred, int timeoutMs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace server
