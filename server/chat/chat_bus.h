#pragma once
// One chat across the nodes of a world: each node's relay publishes what it accepted from its own
// connections on a Redis channel, and relays what the other nodes published to its own readers.
// A line therefore reaches every reader of every relay once (a relay skips its own lines, which
// it has relayed already), in the order its sender sent it (one relay, one publishing connection,
// and Redis keeps the order of one connection's messages). The sender limits and the markup
// filter are the accepting relay's; what arrives over the bus is bounded in size as a read of a
// connection is, filtered again, and held per sender's address to the byte rate of one address
// (so a node publishes no more of one address than the address may send, and what Redis brings
// from elsewhere is held the same way).
//
// Redis down: each relay goes on serving its own readers (the lines of that time stay on their
// node), and the bus connects again every `reconnectMs` until Redis is back. Publishing never
// holds up the relay: lines wait in a bounded queue for the publishing thread.
#include "chat/chat_relay.h"
#include "limit_defaults.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace server {

struct RedisAddress {
    std::string host;
    int port = 6379;
    std::string user;     // ACL user, with the password
    std::string password; // AUTH; empty: none
    std::string channel = "varnok-chat";
};

// redis://[[USER]:PASSWORD@]HOST[:PORT][/WORLD]; WORLD names the channel (varnok-chat:WORLD), so
// that several worlds can share one Redis. None when malformed.
std::optional<RedisAddress> parseRedisUrl(const std::string& url);

struct ChatBusConfig {
    RedisAddress redis;
    int reconnectMs = 1000;               // between two attempts to reach Redis
    size_t maxQueued = limits::kBusQueue; // lines waiting to be published; beyond, the oldest go
};

struct ChatBusStats {
    bool subscribed = false;       // hearing the other nodes
    bool publishing = false;       // reaching the other nodes
    std::uint64_t published = 0;   // lines handed to Redis
    std::uint64_t received = 0;    // lines of other nodes relayed here
    std::uint64_t unshared = 0;    // lines that stayed on this node (Redis down, queue full)
    std::uint64_t connections = 0; // successful connections to Redis (both threads)
    std::uint64_t refused = 0;     // messages heard that no relay sends (too long, malformed)
};

class ChatBus {
public:
    // Hooks into the relay at once; the relay must outlive the bus.
    ChatBus(ChatBusConfig config, ChatRelay& relay);
    ~ChatBus();
    ChatBus(const ChatBus&) = delete;
    ChatBus& operator=(const ChatBus&) = delete;

    void start();
    void stop();

    ChatBusStats stats() const;
    // Waits (at most `timeoutMs`) until the statistics satisfy the predicate.
    bool waitFor(const std::function<bool(const ChatBusStats&)>& pred, int timeoutMs) const;

private:
    void publishLoop();
    void subscribeLoop();
    void update(const std::function<void(ChatBusStats&)>& change);
    // Waits `reconnectMs` or until stopped; false when stopped.
    bool pause();

    ChatBusConfig config_;
    ChatRelay& relay_;
    std::string nodeId_; // prefixes this node's messages, so that it skips them

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    ChatBusStats stats_;
    std::deque<std::string> queue_;
    bool running_ = false;
    int wakeRead_ = -1, wakeWrite_ = -1; // ends the subscriber's wait
    std::atomic<bool> warnedRefused_{false};
    std::thread publisher_, subscriber_;
};

} // namespace server
