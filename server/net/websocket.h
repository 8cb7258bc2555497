#pragma once
// The server side of the WebSocket protocol (RFC 6455), for the chat relay's browser players: the
// HTTP/1.1 upgrade a connection begins with, the frames a client sends, and the frames the server
// writes. Everything is read as it comes, split anywhere, and checked as any outside input is:
//
// * the upgrade: a GET of HTTP/1.1 with Host, "Upgrade: websocket", "Connection: upgrade" (in its
//   token list), a Sec-WebSocket-Key that is 16 bytes in base64 and Sec-WebSocket-Version 13,
//   whole within a bound (answered 431 past it; any other fault 400, 405 or 426, in plain words);
// * frames: masked (a client must mask), no reserved bits (no extension is agreed), known opcodes,
//   lengths in their shortest form, control frames whole and of at most 125 bytes, a message (its
//   fragments together) within a bound, text only (binary is refused), text that is UTF-8, a
//   close frame's code one a peer may send and its reason UTF-8.
//
// A fault ends the reader with the close code to answer it with (1002 protocol, 1003 binary,
// 1007 bad UTF-8, 1009 too big) and what was wrong; nothing after it is read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

namespace wsclose {
inline constexpr std::uint16_t normal = 1000;
inline constexpr std::uint16_t protocolError = 1002;
inline constexpr std::uint16_t unsupported = 1003; // a binary message
inline constexpr std::uint16_t badData = 1007;     // text that is not UTF-8
inline constexpr std::uint16_t tooBig = 1009;
} // namespace wsclose

class WsHandshake {
public:
    enum class State { more, done, bad };
    explicit WsHandshake(size_t maxBytes) : max_(maxBytes) {}
    // Takes what came; bytes after the request (frames sent at once) are kept for rest().
    State feed(std::string_view bytes);
    State state() const { return state_; }
    // Once done: the 101 answer; once bad: the HTTP error answer, which names the fault.
    const std::string& response() const { return response_; }
    // Once bad: what is wrong, in plain words.
    const std::string& error() const { return error_; }
    // Once done: what followed the request, handed out once.
    std::string takeRest() { return std::move(rest_); }

private:
    State fail(int status, std::string why);
    State parse(std::string_view head);
    size_t max_;
    std::string buf_, rest_, response_, error_;
    State state_ = State::more;
};

struct WsEvent {
    enum class Kind { text, ping, pong, close, bad };
    Kind kind = Kind::text;
    std::string payload;    // text: the whole message; ping, pong: their data; close: the reason
    std::uint16_t code = 0; // close: the code it carried (0: none); bad: the code to answer with
    std::string error;      // bad: what was wrong
};

class WsFrameReader {
public:
    explicit WsFrameReader(size_t maxMessage) : max_(maxMessage) {}
    // Reads the frames in `bytes` and appends what they say to `out`, in order: each whole text
    // message (fragments joined), each ping, pong and close; at a fault one `bad` event, and
    // nothing more is read, then or later. A close ends reading too.
    void feed(std::string_view bytes, std::vector<WsEvent>& out);
    bool ended() const { return ended_; }

private:
    void fail(std::vector<WsEvent>& out, std::uint16_t code, std::string why);
    bool header(std::vector<WsEvent>& out); // false: more bytes due, or a fault
    void frameDone(std::vector<WsEvent>& out);
    size_t max_;
    bool ended_ = false;
    // The frame being read.
    std::string head_; // its header, until whole
    bool inPayload_ = false;
    bool fin_ = false;
    std::uint8_t opcode_ = 0;
    std::uint64_t left_ = 0; // payload bytes still due
    std::uint8_t mask_[4] = {};
    std::uint64_t maskAt_ = 0;
    std::string control_; // a control frame's payload
    // The message being put together from its fragments.
    bool inMessage_ = false;
    std::string message_;
};

// A frame as the server writes it (FIN, unmasked).
std::string wsFrame(std::uint8_t opcode, std::string_view payload);
// A text frame of `text`, whose bytes that are not UTF-8 become U+FFFD: a client must fail a
// connection on a text frame that is not UTF-8, and the TCP chat passes on whatever it got.
std::string wsTextFrame(std::string_view text);
std::string wsCloseFrame(std::uint16_t code, std::string_view reason = {});
// Whether `text` is UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool isUtf8(std::string_view text);
// The Sec-WebSocket-Accept of a key: base64 of SHA-1 of the key and the protocol's GUID.
std::string wsAccept(std::string_view key);

inline constexpr std::uint8_t kWsText = 0x1, kWsBinary = 0x2, kWsClose = 0x8, kWsPing = 0x9,
                              kWsPong = 0xA;

} // namespace server
