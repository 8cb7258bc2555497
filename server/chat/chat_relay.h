#pragma once
// The chat relay: every chunk of bytes read from one connection is written to every connection,
// the sender's included, as it came (no framing; the client shows each arrival as one line),
// except that markup other than the game's own bold and font tags is neutralised (chat_markup.h).
//
// One thread polls all sockets. Writes never block: each connection has its own outgoing buffer,
// and a connection whose buffer would pass the cap (a reader that does not keep up) is dropped,
// so one slow or dead peer never holds up the others. Each connection may send at most a burst
// of chunks and then a steady number per second; chunks beyond that are not relayed.
#include "clock.h"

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
    size_t maxConnections = 256;
    size_t maxMessage = 4096;         // bytes read (and so relayed) at most in one chunk
    size_t maxOutBuffer = 256 * 1024; // bytes queued for one connection before it is dropped
    int sendBuffer = 64 * 1024;       // kernel send buffer of each connection, bounds hidden queues
    double ratePerSecond = 2.0;       // chunks per second a connection may send, steadily
    double burst = 10.0;              // and at once
};

struct ChatStats {
    size_t connections = 0;
    std::uint64_t relayed = 0;     // chunks relayed
    std::uint64_t rateDropped = 0; // chunks not relayed because of the rate limit
    std::uint64_t slowDropped = 0; // connections dropped because their buffer overflowed
    std::uint64_t refused = 0;     // connections refused at the cap
};

class ChatRelay {
public:
    ChatRelay(ChatConfig config, Clock clock);
    ~ChatRelay();
    ChatRelay(const ChatRelay&) = delete;
    ChatRelay& operator=(const ChatRelay&) = delete;

    // Binds and listens; returns the port. Throws std::runtime_error when it cannot.
    int start();
    void stop();

    ChatStats stats() const;
    // Waits (at most `timeoutMs`) until the statistics satisfy the predicate.
    bool waitFor(const std::function<bool(const ChatStats&)>& pred, int timeoutMs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace server
