#pragma once
// A small WebSocket client of the chat relay, written here over a raw loopback connection so that
// a test can send any frame, well formed or not: the upgrade (with a chosen key, version or extra
// lines), masked or unmasked frames, fragments, and read the server's frames one at a time.
#include "server_fixture.h"

#include <cstdint>
#include <optional>
#include <string>

namespace servertest {

struct WsFrame {
    std::uint8_t opcode = 0;
    bool fin = true;
    bool masked = false;
    std::string payload;
    // A close frame's code (0: none).
    std::uint16_t closeCode() const;
};

// The upgrade request as a browser sends it; `key` and `version` may be replaced.
std::string wsUpgradeRequest(const std::string& key = "dGhlIHNhbXBsZSBub25jZQ==",
                             const std::string& version = "13");
// A frame as a client writes it (masked with a fixed key unless `masked` is false).
std::string wsClientFrame(std::uint8_t opcode, const std::string& payload, bool fin = true,
                          bool masked = true);

class WsPeer {
public:
    explicit WsPeer(int port, const char* from = nullptr, int receiveBuffer = 0);
    // Sends the upgrade and reads the answer up to its blank line; true when it is 101 with the
    // accept value of the key.
    bool open(const std::string& request = wsUpgradeRequest());
    const std::string& answer() const { return answer_; }
    void sendText(const std::string& text) { raw_.send(wsClientFrame(0x1, text)); }
    void send(const std::string& bytes) { raw_.send(bytes); }
    // The next frame from the server; none when the connection closed or nothing came in time.
    std::optional<WsFrame> next(int timeoutMs = 3000);
    // The text frames' payloads joined until they hold `end` (other frames are passed over).
    std::string textUntil(const std::string& end, int timeoutMs = 3000);
    // Reads until the server closes (frames it sends on the way are dropped).
    bool drainToClose(int timeoutMs = 5000) { return raw_.drainToClose(timeoutMs); }
    Peer& raw() { return raw_; }

private:
    Peer raw_;
    std::string buf_, answer_;
};

} // namespace servertest
