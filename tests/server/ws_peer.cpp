/*
 * Writes and parses WebSocket bytes by hand over one raw TCP peer. open splits what comes back at
 * the blank line: the head goes to answer_, and bytes past it stay in buf_ as the start of the
 * first frame. next cuts one frame at a time from buf_ and reads the socket only while that frame
 * is incomplete; textUntil builds on it. Pings and close frames are handed out like others, not
 * answered.
 */
#include "ws_peer.h"

#include "net/websocket.h"

namespace servertest {

std::uint16_t WsFrame::closeCode() const {
    // The code is big-endian: bytes 0x03 0xe8 give 1000. The opcode is not looked at, so the
    // caller must know that this is a close frame.
    if (payload.size() < 2)
        return 0;
    return static_cast<std::uint16_t>((static_cast<unsigned char>(payload[0]) << 8) |
                                      static_cast<unsigned char>(payload[1]));
}

std::string wsUpgradeRequest(const std::string& key, const std::string& version) {
    return "GET /chat HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: keep-alive, "
           "Upgrade\r\nOrigin: http://127.0.0.1:8080\r\nSec-WebSocket-Key: " +
           key + "\r\nSec-WebSocket-Version: " + version + "\r\n\r\n";
}

std::string wsClientFrame(std::uint8_t opcode, const std::string& payload, bool fin, bool masked) {
    std::string f;
    f += static_cast<char>((fin ? 0x80 : 0) | opcode);
    const char maskBit = masked ? static_cast<char>(0x80) : 0;
    size_t n = payload.size();
    // The length takes the shortest form: 125 fits the second byte, 300 is written as 126 then
    // 0x01 0x2c, and 65536 as 127 then eight bytes, highest first.
    if (n < 126) {
        f += static_cast<char>(maskBit | static_cast<char>(n));
    } else if (n < 65536) {
        f += static_cast<char>(maskBit | 126);
        f += static_cast<char>(n >> 8);
        f += static_cast<char>(n & 0xff);
    } else {
        f += static_cast<char>(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            f += static_cast<char>((static_cast<std::uint64_t>(n) >> shift) & 0xff);
    }
    const unsigned char key[4] = {0x37, 0xfa, 0x21, 0x3d};
    if (!masked)
        return f + payload;
    f.append(reinterpret_cast<const char*>(key), 4);
    // The key repeats every four bytes: a leading 'H' (0x48) goes out as 0x48 ^ 0x37 = 0x7f.
    for (size_t i = 0; i < n; ++i)
        f += static_cast<char>(payload[i] ^ key[i % 4]);
    return f;
}

WsPeer::WsPeer(int port, const char* from, int receiveBuffer) : raw_(port, receiveBuffer, from) {}

bool WsPeer::open(const std::string& request) {
    raw_.send(request);
    buf_ = raw_.readUntil("\r\n\r\n");
    size_t end = buf_.find("\r\n\r\n");
    if (end == std::string::npos) {
        answer_ = buf_;
        buf_.clear();
        return false;
    }
    answer_ = buf_.substr(0, end + 4);
    buf_.erase(0, end + 4);
    // The key is read back from the request itself, so a test may send its own; 19 is the length
    // of the searched header name with its colon and space.
    size_t k = request.find("Sec-WebSocket-Key: ");
    std::string key = k == std::string::npos
                          ? std::string()
                          : request.substr(k + 19, request.find("\r\n", k) - k - 19);
    return answer_.rfind("HTTP/1.1 101 ", 0) == 0 &&
           answer_.find("Sec-WebSocket-Accept: " + server::wsAccept(key) + "\r\n") !=
               std::string::npos;
}

std::optional<WsFrame> WsPeer::next(int timeoutMs) {
    for (;;) {
        if (buf_.size() >= 2) {
            auto b0 = static_cast<unsigned char>(buf_[0]), b1 = static_cast<unsigned char>(buf_[1]);
            // Head size before the payload: two bytes, plus 2 or 8 of extended length, plus 4 for
            // a mask. An unmasked frame of 300 bytes has head 4.
            size_t head = 2, len = b1 & 0x7f;
            if (len == 126)
                head = 4;
            else if (len == 127)
                head = 10;
            if (b1 & 0x80)
                head += 4;
            if (buf_.size() >= head) {
                if (len == 126)
                    len = (static_cast<size_t>(static_cast<unsigned char>(buf_[2])) << 8) |
                          static_cast<unsigned char>(buf_[3]);
                else if (len == 127) {
                    len = 0;
                    for (size_t i = 2; i < 10; ++i)
                        len = (len << 8) | static_cast<unsigned char>(buf_[i]);
                }
                if (buf_.size() >= head + len) {
                    WsFrame f{static_cast<std::uint8_t>(b0 & 0x0f), (b0 & 0x80) != 0,
                              (b1 & 0x80) != 0, buf_.substr(head, len)};
                    buf_.erase(0, head + len);
                    return f;
                }
            }
        }
        // The time-out applies to each read, not to the whole frame. When it ends, a partial frame
        // stays in buf_ for the next call.
        std::string more = raw_.readSome(timeoutMs);
        if (more.empty())
            return std::nullopt;
        buf_ += more;
    }
}

std::string WsPeer::textUntil(const std::string& end, int timeoutMs) {
    std::string out;
    while (out.find(end) == std::string::npos) {
        auto f = next(timeoutMs);
        if (!f)
            break;
        // Continuation frames carry opcode 0, so only the first fragment of a split message is
        // joined.
        if (f->opcode == 0x1)
            out += f->payload;
    }
    return out;
}

} // namespace servertest
