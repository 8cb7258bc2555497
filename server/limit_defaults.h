#pragma once
// The defaults of every limit the server has a setting for, in one place: the settings structs
// (HttpConfig, ChatConfig, ChatBusConfig), the command-line options and their help text take them
// from here. server/README.md lists them all.
#include <cstddef>
#include <cstdint>

namespace server::limits {

// HTTP front.
inline constexpr int kHttpThreads = 2; // event threads
inline constexpr unsigned kHttpConnections = 4096;
inline constexpr unsigned kHttpPerAddress = 256; // connections from one client address
inline constexpr std::int64_t kRequestTimeoutMs = 10'000;
inline constexpr std::size_t kMaxBody = 64 * 1024;
// Registration and login: the hashing pool, its queue, and what one address may have waiting in
// it (its fair share: one address's burst waits behind its own calls).
inline constexpr int kHashThreads = 2;
inline constexpr unsigned kHashQueue = 128;
inline constexpr unsigned kHashPerAddress = 8;
inline constexpr std::int64_t kHashWaitMs = 8'000;
// The game's other calls run on threads of their own too, so that calls waiting for the database
// (a row lock, a round trip) never hold up the event threads: this many calls are in flight at
// once (each with a database connection while it runs), and this many more may wait for a
// thread; one more is answered "busy" (-503) at once.
inline constexpr int kCallThreads = 16;
inline constexpr unsigned kCallQueue = 4096;

// PostgreSQL: how long a call that finds the database gone (a restart) waits for it to come
// back before it fails; well below the client's time-out (15 s).
inline constexpr std::int64_t kDbReconnectWaitMs = 8'000;

// Chat relay.
inline constexpr std::size_t kChatConnections = 1024;
inline constexpr unsigned kChatPerAddress = 16;
inline constexpr std::size_t kChatMaxRead = 64 * 1024;
inline constexpr std::size_t kChatOutBuffer = 256 * 1024;
inline constexpr double kChatReadsPerSecond = 2.0;
inline constexpr double kChatReadBurst = 10.0;
inline constexpr double kChatBytesPerSecond = 4 * 1024;
inline constexpr double kChatBurstBytes = 16 * 1024;
inline constexpr double kChatAddressBytesPerSecond = 16 * 1024;
inline constexpr double kChatAddressBurstBytes = 64 * 1024;
inline constexpr std::int64_t kChatStallMs = 60'000;
inline constexpr std::size_t kChatStallBytes = 16 * 1024;
inline constexpr std::int64_t kChatGreetMs = 30'000;
inline constexpr int kChatSendBuffer = 64 * 1024; // the kernel's send buffer of a connection

// Chat bus. A node keeps what it could not publish while Redis is away, in lines, bytes and age
// (an outage of 30 s loses nothing); the stream keeps its last entries for a node that was away.
inline constexpr std::size_t kBusQueue = 10'000;
inline constexpr std::size_t kBusQueueBytes = 16 * 1024 * 1024;
inline constexpr std::int64_t kBusMaxWaitMs = 60'000;
inline constexpr std::size_t kBusStreamLength = 20'000;
inline constexpr std::size_t kBusNodes = 1024; // nodes whose last line number a relay remembers

} // namespace server::limits
