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
// that falls behind (its queue past `maxOutBuffer`) loses the oldest pieces that it has not begun
// to get, and is told so by one red line of its own in their place; only a reader that takes
// (next to) nothing for `stallMs` while text waits for it is closed. So a flood, or one slow peer,
// never costs anybody else his connection.
//
// Slots: at most `maxConnections` in all and `perAddress` from one address. A connection that
// sends nothing within `greetMs` of connecting is closed (the game's client announces its player
// at once); one that has spoken is closed after `idleMs` of silence when that is set (the game's
// client does not reconnect, so it is off by default: a player who only reads stays).
#include "clock.h"
#include "defaults.h"
#include "net/listen_socket.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace server {

struct ChatConfig {
    std::string host = "127.0.0.1";
    int port = 8081; // 0: any free port
    size_t maxConnections = 1024;
    size_t perAddress = defaults::chatPerAddress;
    size_t maxRead = 64 * 1024;       // bytes read from a connection at once
    size_t maxOutBuffer = 256 * 1024; // bytes queued for one reader; past it its oldest are lost
    int sendBuffer = 64 * 1024;       // kernel send buffer of each connection, bounds hidden queues
    double ratePerSecond = 2.0;       // reads per second relayed from a connection, steadily
    double burst = 10.0;              // and at once
    // Bytes (as relayed, after escaping) one connection may have fanned out, per second and at
    // once; a player's line is well under 1 KiB.
    double bytesPerSecond = 4 * 1024;
    double burstBytes = 16 * 1024;
    // The same for all connections of one client address together.
    double addressBytesPerSecond = 16 * 1024;
    double addressBurstBytes = 64 * 1024;
    // A reader with text waiting all this time that took less than `stallBytes` of it is closed.
    std::int64_t stallMs = 60'000;
    size_t stallBytes = 16 * 1024;
    std::int64_t greetMs = 30'000; // first bytes due within this after connecting
    std::int64_t idleMs = 0;       // silence after which a connection is closed; 0: never
};

struct ChatStats {
    size_t connections = 0;
    std::uint64_t relayed = 0;   // reads relayed
    std::uint64_t throttled = 0; // times a connection was paused by a rate limit
    std::uint64_t lost = 0;      // pieces readers lost because they were too far behind
    std::uint64_t stalled = 0;   // connections closed because they read nothing for stallMs
    std::uint64_t refused = 0;   // connections refused at a cap
    std::uint64_t timedOut = 0;  // connections closed for silence
};

// The red line a reader gets in place of the `count` pieces it was too far behind to get.
std::string chatLostNotice(std::uint64_t count);

class ChatRelay {
public:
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
    // accepted from its own connections (filtered, within the sender limits), on the relay's
    // thread, as it is relayed here; an empty hook removes it. deliver() relays text that another
    // relay accepted to this relay's connections; any thread may call it.
    void onAccepted(std::function<void(const std::string&)> hook);
    void deliver(std::string text);

    ChatStats stats() const;
    // Waits (at most `timeoutMs`) until the statistics satisfy the predicate.
    bool waitFor(const std::function<bool(const ChatStats&)>& pred, int timeoutMs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace server
