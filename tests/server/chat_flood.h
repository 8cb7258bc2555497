#pragma once
// What the chat tests of a flood share: the flooding connections, the readers that read all the
// time beside them, the players' lines and the check of what one reader got.
#include "server_fixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace servertest {

// Chat connections that write "<" (four bytes once escaped) as fast as the relay takes them, from
// a thread of their own, until stop() or the end of the object.
class Flood {
public:
    Flood(const std::vector<std::unique_ptr<Peer>>& peers, std::size_t chunkBytes);
    ~Flood() { stop(); }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;
    void stop();

private:
    std::atomic<bool> flooding_{true};
    std::thread thread_;
};

// Chat connections that read everything, all the time, from a thread of their own, until stop()
// or the end of the object. What a reader got ends in "<closed>" where its peer closed.
class ChatReaders {
public:
    explicit ChatReaders(const std::vector<std::unique_ptr<Peer>>& peers);
    ~ChatReaders() { stop(); }
    ChatReaders(const ChatReaders&) = delete;
    ChatReaders& operator=(const ChatReaders&) = delete;
    // Waits until every reader has `text`; false when one still lacks it after `guard` of real
    // time (only a bound, however busy the machine).
    bool waitAll(const std::string& text, std::chrono::seconds guard = std::chrono::seconds(20));
    // Stops reading; what each reader got, in the order of the peers.
    const std::vector<std::string>& stop();

private:
    std::mutex mutex_;
    std::condition_variable more_;
    std::vector<std::string> got_;
    std::atomic<bool> reading_{true};
    std::thread thread_;
};

// The line a player says at a step, as the client writes it; the player's name is `prefix` and
// its number.
std::string chatLine(const char* prefix, std::size_t player, std::size_t step);

// The lines are in `got`, each after the one before (a fatal failure at the first that is not).
void expectInOrder(const std::string& got, const std::vector<std::string>& lines);

// What one reader got through a flood from one address that lasted `seconds` of the relay's
// clock: its connection stayed, it lost nothing, it has every line in order, and the flood came
// only as fast as one address may send.
void expectReadThroughFlood(const std::string& got, const std::vector<std::string>& lines,
                            const server::ChatConfig& limits, double seconds);

} // namespace servertest
