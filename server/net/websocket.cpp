/*
 * Turns a byte stream into checked WebSocket events and builds the server's own frames.
 * WsHandshake gathers the request up to its blank line, parses it and prepares the answer; bytes
 * that came after it wait in takeRest() and must reach WsFrameReader before newer input, or the
 * stream loses its place. WsFrameReader switches between collecting a header and collecting a
 * payload, and reports finished messages and control frames. Both keep their state between calls,
 * so input may be split anywhere, and both ignore input after a fault. The frame builders hold no
 * state.
 */
#include "net/websocket.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

namespace server {

namespace {

char lower(char c) {
    // std::tolower() is undefined for negative values, which a plain char above 0x7F can be.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool equalNoCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal() reads as many characters of
    // `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Whether the comma-separated list of tokens `list` holds `token` (any case).
bool hasToken(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        size_t comma = list.find(',');
        // Without a comma the count is npos and the whole remainder is the token. "keep-alive,
        // Upgrade" matches "upgrade" on the second turn, once trim() has taken off the space.
        if (equalNoCase(trim(list.substr(0, comma)), token))
            return true;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

bool isTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// 16 bytes in base64: 22 characters of the alphabet, the last of them one that leaves its four
// low bits zero, then "==".
bool isKey(std::string_view k) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (k.size() != 24 || k.substr(22) != "==")
        return false;
    for (size_t i = 0; i < 22; ++i) {
        size_t v = kAlphabet.find(k[i]);
        // 22 characters carry 132 bits and the key has 128, so the last one has four spare bits.
        // Only A, Q, g and w (0, 16, 32 and 48) leave them zero.
        if (v == std::string_view::npos || (i == 21 && (v & 0x0f) != 0))
            return false;
    }
    return true;
}

const char* reasonOf(int status) {
    switch (status) {
    case 405:
        return "Method Not Allowed";
    case 426:
        return "Upgrade Required";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Bad Request";
    }
}

// The length of the UTF-8 character at the front of `s`, 0 when none is there.
size_t utf8Char(std::string_view s) {
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    // The bound is tested here, so a character cut off at the end of `s` counts as malformed. b(0)
    // below has no such test: callers must pass at least one byte.
    auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    unsigned char c = b(0);
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) > 0x9F)) // overlong, surrogate
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if ((c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) > 0x8F)) // overlong, past U+10FFFF
            return 0;
        return 4;
    }
    // What is left is a stray continuation byte, 0xC0 or 0xC1 (which could only start overlong
    // forms), or 0xF5 and above.
    return 0;
}

// Codes a peer may send in a close frame.
bool isSendableCode(std::uint16_t code) {
    // 1005 and 1006 are among the refused codes: the protocol keeps them for reporting locally and
    // they must not appear in a frame. 3000 to 4999 are for libraries and applications.
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) ||
           (code >= 3000 && code <= 4999);
}

} // namespace

bool isUtf8(std::string_view text) {
    while (!text.empty()) {
        size_t n = utf8Char(text);
        if (n == 0)
            return false;
        text.remove_prefix(n);
    }
    return true;
}

std::string wsAccept(std::string_view key) {
    std::string in(key);
    in += "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(in.data(), in.size(), digest, &len, EVP_sha1(), nullptr);
    // EVP_EncodeBlock() writes a closing NUL as well, hence the extra byte. The 20 bytes of SHA-1
    // make 4 * 7 = 28 characters, and the resize below drops the NUL.
    std::string out(4 * ((len + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), digest,
                            static_cast<int>(len));
    out.resize(static_cast<size_t>(n));
    return out;
}

WsHandshake::State WsHandshake::fail(int status, std::string why) {
    error_ = std::move(why);
    // The body is built first because Content-Length must count its bytes, the newline included.
    std::string body = error_ + "\n";
    response_ = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\n";
    if (status == 405)
        response_ += "Allow: GET\r\n";
    if (status == 426)
        response_ += "Sec-WebSocket-Version: 13\r\n";
    response_ +=
        "Connection: close\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    buf_.clear();
    return state_ = State::bad;
}

WsHandshake::State WsHandshake::feed(std::string_view bytes) {
    if (state_ != State::more)
        return state_;
    // The blank line may be split between two calls. At most three of its four bytes can be in the
    // buffer already, so the search steps back three and need not scan the rest again.
    size_t from = buf_.size() >= 3 ? buf_.size() - 3 : 0;
    buf_.append(bytes);
    // Anything but a GET is refused at its first bytes (a TCP chat client on this port, say).
    std::string_view get = "GET ";
    // The comparison covers only what has come: "GE" waits for more, "PO" is refused.
    if (buf_.compare(0, std::min(buf_.size(), get.size()), get.substr(0, buf_.size())) != 0)
        return fail(405, "the upgrade to a WebSocket is a GET request");
    size_t end = buf_.find("\r\n\r\n", from);
    if (end == std::string::npos) {
        if (buf_.size() > max_)
            return fail(431,
                        "the upgrade request is longer than " + std::to_string(max_) + " bytes");
        return state_;
    }
    // The bound is on the request with its blank line, not on frames sent along behind it, so it
    // is checked again now that the end is known.
    if (end + 4 > max_)
        return fail(431, "the upgrade request is longer than " + std::to_string(max_) + " bytes");
    rest_ = buf_.substr(end + 4);
    // The last header line keeps its CRLF, so each line parse() takes ends in one and its searches
    // for "\r\n" always succeed.
    std::string head = buf_.substr(0, end + 2);
    buf_.clear();
    return parse(head);
}

WsHandshake::State WsHandshake::parse(std::string_view head) {
    size_t eol = head.find("\r\n");
    std::string_view line = head.substr(0, eol);
    head.remove_prefix(eol + 2);
    // The target lies between the first and the last space; if it holds a space itself, the check
    // on it below refuses the request.
    size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1 || line.substr(0, sp1) != "GET")
        return fail(400, "the request line is not GET, a path and HTTP/1.1");
    std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    if (target.empty() || target.front() != '/' ||
        target.find_first_of(" \t") != std::string_view::npos)
        return fail(400, "the request's path does not begin with /");
    if (line.substr(sp2 + 1) != "HTTP/1.1")
        return fail(400, "the request is not HTTP/1.1");
    bool host = false, upgrade = false, connection = false;
    // These are views into the caller's `head`, which must outlive their use in wsAccept() below.
    std::string_view key, version;
    // Upgrade and Connection may be spread over several lines, where one match is enough. The key
    // and the version are counted instead, so that a repeated one is refused rather than the last
    // one winning.
    int keys = 0, versions = 0;
    while (!head.empty()) {
        eol = head.find("\r\n");
        line = head.substr(0, eol);
        head.remove_prefix(eol + 2);
        size_t colon = line.find(':');
        // A space is no token character, so "Host : x" is refused, and so is a continuation line
        // that begins with a space or tab.
        if (colon == 0 || colon == std::string_view::npos ||
            !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon),
                         isTokenChar))
            return fail(400, "a header line is not a name, a colon and a value");
        std::string_view name = line.substr(0, colon), value = trim(line.substr(colon + 1));
        // This also catches a lone CR or LF, which the search for CRLF leaves inside a line. Bytes
        // from 0x80 up are let through.
        if (std::any_of(value.begin(), value.end(), [](char c) {
                auto u = static_cast<unsigned char>(c);
                return (u < 0x20 && c != '\t') || u == 0x7f;
            }))
            return fail(400, "a header's value holds a control character");
        if (equalNoCase(name, "Host"))
            host = true;
        else if (equalNoCase(name, "Upgrade"))
            upgrade = upgrade || hasToken(value, "websocket");
        else if (equalNoCase(name, "Connection"))
            connection = connection || hasToken(value, "upgrade");
        else if (equalNoCase(name, "Sec-WebSocket-Key"))
            key = value, ++keys;
        else if (equalNoCase(name, "Sec-WebSocket-Version"))
            version = value, ++versions;
    }
    if (!host)
        return fail(400, "the request has no Host header");
    if (!upgrade)
        return fail(400, "the request does not ask for an upgrade to websocket");
    if (!connection)
        return fail(400, "the request's Connection header does not name upgrade");
    // A missing version gets 426 as well, and fail() then adds the header that names version 13.
    if (versions != 1 || version != "13")
        return fail(426, "the WebSocket version must be 13");
    if (keys != 1 || !isKey(key))
        return fail(400, "the Sec-WebSocket-Key is not 16 bytes in base64");
    response_ = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
                "Upgrade\r\nSec-WebSocket-Accept: " +
                wsAccept(key) + "\r\n\r\n";
    return state_ = State::done;
}

void WsFrameReader::fail(std::vector<WsEvent>& out, std::uint16_t code, std::string why) {
    ended_ = true;
    // The unfinished message is dropped, so the `bad` event is the last thing the caller gets.
    message_.clear();
    control_.clear();
    out.push_back({WsEvent::Kind::bad, {}, code, std::move(why)});
}

bool WsFrameReader::header(std::vector<WsEvent>& out) {
    if (head_.size() < 2)
        return false;
    auto b0 = static_cast<unsigned char>(head_[0]), b1 = static_cast<unsigned char>(head_[1]);
    // Two fixed bytes, the extended length if there is one, and the four bytes of the mask: a
    // length code of 126 makes 2 + 2 + 4 = 8.
    size_t need = 2 + ((b1 & 0x7f) == 126 ? 2 : (b1 & 0x7f) == 127 ? 8 : 0) + 4;
    // Judged on the first two bytes, before waiting for `need`: an unmasked frame has no mask
    // bytes, and a short one could leave the reader waiting for them.
    if (!(b1 & 0x80)) {
        fail(out, wsclose::protocolError, "a frame from the client is not masked");
        return false;
    }
    if (head_.size() < need)
        return false;
    fin_ = (b0 & 0x80) != 0;
    opcode_ = b0 & 0x0f;
    if (b0 & 0x70) {
        fail(out, wsclose::protocolError, "a frame has reserved bits set");
        return false;
    }
    std::uint64_t len = b1 & 0x7f;
    if (len == 126) {
        len = (std::uint64_t{static_cast<unsigned char>(head_[2])} << 8) |
              static_cast<unsigned char>(head_[3]);
        // Lengths up to 125 fit in the second byte itself, so 125 sent in this form is a fault and
        // 126 is the first one allowed.
        if (len < 126) {
            fail(out, wsclose::protocolError, "a frame's length is not in its shortest form");
            return false;
        }
    } else if (len == 127) {
        len = 0;
        for (size_t i = 2; i < 10; ++i)
            len = (len << 8) | static_cast<unsigned char>(head_[i]);
        // The 64-bit form begins where 16 bits end, and its top bit must be zero.
        if (len < 65536 || (len >> 63)) {
            fail(out, wsclose::protocolError, "a frame's length is not in its shortest form");
            return false;
        }
    }
    // feed() never collects more than the header's own length, so its last four bytes are the
    // mask.
    std::copy(head_.end() - 4, head_.end(), mask_);
    bool control = (opcode_ & 0x8) != 0;
    if (control) {
        if (opcode_ != kWsClose && opcode_ != kWsPing && opcode_ != kWsPong) {
            fail(out, wsclose::protocolError, "a frame has an unknown opcode");
            return false;
        }
        if (!fin_ || len > 125) {
            fail(out, wsclose::protocolError,
                 "a control frame is fragmented or longer than 125 bytes");
            return false;
        }
    } else if (opcode_ == kWsBinary) {
        fail(out, wsclose::unsupported, "the chat takes text frames only, not binary ones");
        return false;
    } else if (opcode_ == 0 && !inMessage_) {
        fail(out, wsclose::protocolError, "a continuation frame without a message to continue");
        return false;
    } else if (opcode_ == kWsText && inMessage_) {
        fail(out, wsclose::protocolError, "a new message before the last one's final fragment");
        return false;
    } else if (opcode_ != 0 && opcode_ != kWsText) {
        fail(out, wsclose::protocolError, "a frame has an unknown opcode");
        return false;
    } else if (len > max_ - message_.size()) {
        // The length is judged before any payload is stored. Each fragment let in fits what is
        // left, so message_ never exceeds max_ and the subtraction cannot wrap: with a bound of
        // 100 and 60 held, 40 more pass and 41 do not.
        fail(out, wsclose::tooBig, "a message is longer than " + std::to_string(max_) + " bytes");
        return false;
    }
    // A control frame may come between two fragments and must leave the open message as it is.
    if (!control)
        inMessage_ = true;
    left_ = len;
    // Each frame brings its own mask, applied from its first byte.
    maskAt_ = 0;
    head_.clear();
    inPayload_ = true;
    return true;
}

void WsFrameReader::frameDone(std::vector<WsEvent>& out) {
    inPayload_ = false;
    switch (opcode_) {
    case kWsPing:
        out.push_back({WsEvent::Kind::ping, std::move(control_), 0, {}});
        break;
    case kWsPong:
        out.push_back({WsEvent::Kind::pong, std::move(control_), 0, {}});
        break;
    case kWsClose: {
        std::uint16_t code = 0;
        // The code takes two bytes. An empty close is allowed and reported with code 0.
        if (control_.size() == 1)
            return fail(out, wsclose::protocolError, "a close frame of one byte");
        if (control_.size() >= 2) {
            code = static_cast<std::uint16_t>((static_cast<unsigned char>(control_[0]) << 8) |
                                              static_cast<unsigned char>(control_[1]));
            if (!isSendableCode(code))
                return fail(out, wsclose::protocolError,
                            "a close frame with the code " + std::to_string(code));
            if (!isUtf8(std::string_view(control_).substr(2)))
                return fail(out, wsclose::badData, "a close frame's reason is not UTF-8");
        }
        ended_ = true;
        out.push_back(
            {WsEvent::Kind::close, control_.size() > 2 ? control_.substr(2) : "", code, {}});
        break;
    }
    default:
        // message_ and inMessage_ stay as they are, and the next continuation frame appends to
        // them.
        if (!fin_)
            return;
        inMessage_ = false;
        // Checked on the joined message, because a character may be split between two fragments.
        if (!isUtf8(message_))
            return fail(out, wsclose::badData, "a text message is not UTF-8");
        out.push_back({WsEvent::Kind::text, std::move(message_), 0, {}});
        // A moved-from string has no certain content, and the next message is appended to this
        // one.
        message_.clear();
        return;
    }
    control_.clear(); // a control frame's, between fragments of a message or not
}

void WsFrameReader::feed(std::string_view bytes, std::vector<WsEvent>& out) {
    while (!ended_ && !bytes.empty()) {
        if (!inPayload_) {
            // The header a byte at a time up to its length, so that no byte of the payload is
            // taken for it.
            size_t need = 2;
            // The second byte tells how long the header is. With a length code of 126 the total is
            // 8, so six more bytes are taken before header() can finish.
            if (head_.size() >= 2) {
                auto n = static_cast<unsigned char>(head_[1]) & 0x7f;
                need = 2 + (n == 126 ? 2 : n == 127 ? 8 : 0) + 4;
            }
            // This is at least 1: a header that reached its full length was either accepted, which
            // empties head_, or refused, which ends the loop.
            size_t take = std::min(need - head_.size(), bytes.size());
            head_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            // False covers both a header still short and a fault; the loop's test of ended_ tells
            // them apart.
            if (!header(out))
                continue;
            // An empty frame has no payload bytes to bring the loop to the check further down, so
            // it is finished here.
            if (left_ == 0)
                frameDone(out);
            continue;
        }
        size_t take = static_cast<size_t>(std::min<std::uint64_t>(left_, bytes.size()));
        // Control data has a buffer of its own, so a ping between fragments does not mix with the
        // message.
        std::string& into = (opcode_ & 0x8) ? control_ : message_;
        size_t at = into.size();
        into.append(bytes.substr(0, take));
        // Only the bytes just added are unmasked. maskAt_ runs on through the frame, so a payload
        // split after five bytes goes on with mask_[1].
        for (size_t i = at; i < into.size(); ++i)
            into[i] = static_cast<char>(into[i] ^ mask_[maskAt_++ & 3]);
        bytes.remove_prefix(take);
        left_ -= take;
        if (left_ == 0)
            frameDone(out);
    }
}

std::string wsFrame(std::uint8_t opcode, std::string_view payload) {
    std::string f;
    // The longest header is 2 + 8 bytes.
    f.reserve(payload.size() + 10);
    f += static_cast<char>(0x80 | opcode);
    size_t n = payload.size();
    if (n < 126) {
        f += static_cast<char>(n);
    } else if (n < 65536) {
        // The length follows with its high byte first: 300 is written as 126, 1, 44.
        f += static_cast<char>(126);
        f += static_cast<char>(n >> 8);
        f += static_cast<char>(n & 0xff);
    } else {
        f += static_cast<char>(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            f += static_cast<char>((static_cast<std::uint64_t>(n) >> shift) & 0xff);
    }
    f.append(payload);
    return f;
}

std::string wsTextFrame(std::string_view text) {
    if (isUtf8(text))
        return wsFrame(kWsText, text);
    std::string fixed;
    fixed.reserve(text.size() + 8);
    while (!text.empty()) {
        size_t n = utf8Char(text);
        if (n == 0) {
            // One bad byte is replaced and the reading resumes at the next, so the first two bytes
            // of a cut-off three-byte character become two U+FFFD.
            fixed += "\xEF\xBF\xBD";
            n = 1;
        } else {
            fixed.append(text.substr(0, n));
        }
        text.remove_prefix(n);
    }
    return wsFrame(kWsText, fixed);
}

std::string wsCloseFrame(std::uint16_t code, std::string_view reason) {
    std::string payload;
    payload += static_cast<char>(code >> 8);
    payload += static_cast<char>(code & 0xff);
    // Two bytes of code and 123 of reason make the 125 a control frame may carry; wsFrame() does
    // not check that limit itself.
    payload.append(reason.substr(0, 123));
    return wsFrame(kWsClose, payload);
}

} // namespace server
