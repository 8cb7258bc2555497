#pragma once
// One chat across the nodes of a world: each node's relay adds what it accepted from its own
// connections to a Redis stream, and relays what the other nodes added to its own readers.
// A line therefore reaches every reader of every relay once (a relay skips its own lines, which
// it has relayed already), in the order its sender sent it (one relay, one publishing connection,
// and the stream keeps the order in which they were added). The sender limits and the markup
// filter are the accepting relay's; what arrives over the bus is bounded in size as a read of a
// connection is, filtered again, and held per sender's address to the byte rate of one address
// (so a node publishes no more of one address than the address may send, and what Redis brings
// from elsewhere is held the same way).
//
// Redis away: each relay goes on serving its own readers, and the bus connects again every
// `reconnectMs` until Redis is back. Meanwhile a node keeps what it could not publish (bounded in
// lines, bytes and age) and adds it when Redis is back; a node that was away reads on from the
// last entry it read, so the lines added meanwhile reach its readers too, and a node that
// started while Redis was away reads from the time it started. Each node numbers its
// lines, and a relay skips a number of a node it has relayed already: a line that was sent again
// because its answer was lost, or that Redis brought back from a saved copy, is shown once.
// Publishing never holds up the relay: lines wait in the bounded queue for the publishing thread.
#include "chat/chat_relay.h"
#include "clock.h"
#include "limit_defaults.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace server {

struct RedisAddress {
    std::string host;
    int port = 6379;
    std::string user;                    // ACL user, with the password
    std::string password;                // AUTH; empty: none
    std::string channel = "varnok-chat"; // the key of the world's stream
};

// redis://[[USER]:PASSWORD@]HOST[:PORT][/WORLD]; WORLD names the stream (varnok-chat:WORLD), so
// that several worlds can share one Redis. None when malformed.
std::optional<RedisAddress> parseRedisUrl(const std::string& url);

struct ChatBusConfig {
    RedisAddress redis;
    int reconnectMs = 1000; // between two attempts to reach Redis
    // Lines waiting to be published (Redis away or slow), and their bytes; a line past either
    // stays on its node, as does one that waited longer than `maxWaitMs` (it would come late
    // and out of place).
    size_t maxQueued = limits::kBusQueue;
    size_t maxQueuedBytes = limits::kBusQueueBytes;
    std::int64_t maxWaitMs = limits::kBusMaxWaitMs;
    // Entries the stream keeps (at least; Redis trims in whole blocks) for a node that was away.
    size_t streamLength = limits::kBusStreamLength;
    // Nodes whose last line number a relay remembers; past it, the one heard longest ago is
    // forgotten.
    size_t maxNodes = limits::kBusNodes;
};

struct ChatBusStats {
    bool subscribed = false;       // hearing the other nodes
    bool publishing = false;       // reaching the other nodes
    std::uint64_t published = 0;   // lines handed to Redis
    std::uint64_t received = 0;    // lines of other nodes relayed here
    std::uint64_t unshared = 0;    // lines that stayed on this node (queue full, waited too long)
    std::uint64_t waiting = 0;     // lines waiting to be published now
    std::uint64_t repeated = 0;    // lines of other nodes heard again and skipped
    std::uint64_t connections = 0; // successful connections to Redis (both threads)
    std::uint64_t refused = 0;     // messages heard that no relay sends (too long, malformed)
};

class ChatBus {
public:
    // Hooks into the relay at once; the relay must outlive the bus. `clock` dates the lines that
    // wait to be published.
    ChatBus(ChatBusConfig config, ChatRelay& relay, Clock clock = systemClock());
    ~ChatBus();
    ChatBus(const ChatBus&) = delete;
    ChatBus& operator=(const ChatBus&) = delete;

    void start();
    void stop();
    // Makes a bus that is waiting to reach Redis again try now instead of after `reconnectMs`.
    void wake();

    ChatBusStats stats() const;
    // Waits (at most `timeoutMs`) until the statistics satisfy the predicate.
    bool waitFor(const std::function<bool(const ChatBusStats&)>& pred, int timeoutMs) const;

private:
    // A line accepted here, with its number among this node's lines and the time it was said.
    struct Line {
        std::uint64_t seq = 0;
        std::int64_t saidMs = 0;
        std::string address, text;
    };
    // The last number relayed of each other node.
    struct Heard {
        std::uint64_t seq = 0;
        std::uint64_t round = 0; // when it was last heard
    };

    void accept(const std::string& address, const std::string& text);
    void publishLoop();
    void subscribeLoop();
    // True when the line of `node` numbered `seq` is new here (and remembers it).
    bool firstTime(const std::string& node, std::uint64_t seq);
    void update(const std::function<void(ChatBusStats&)>& change);
    // Waits `reconnectMs`, until wake() (since `seenWakes`) or until stopped; false when stopped.
    bool pause(std::uint64_t& seenWakes);

    ChatBusConfig config_;
    ChatRelay& relay_;
    Clock clock_;
    std::string nodeId_; // names this node's lines, so that it skips them

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    ChatBusStats stats_;
    std::deque<Line> queue_;    // waiting, in the order said
    size_t inFlight_ = 0;       // lines sent to Redis and not yet answered
    size_t queuedBytes_ = 0;    // of the waiting and unanswered lines
    std::uint64_t nextSeq_ = 1; // this node's next line number
    bool warnedFull_ = false;   // said once until the queue is empty again
    bool warnedOld_ = false;    // likewise
    std::uint64_t wakes_ = 0;   // wake() calls
    bool running_ = false;
    int wakeRead_ = -1, wakeWrite_ = -1; // ends the subscriber's wait
    std::atomic<bool> warnedRefused_{false};
    // The subscriber's own: what it relayed of each node.
    std::map<std::string, Heard> heard_;
    std::uint64_t round_ = 0;
    std::thread publisher_, subscriber_;
    std::chrono::steady_clock::time_point started_; // by start(): the first read goes back to it
};

} // namespace server
