/*
 * Reads a proxy's announcement of the client address piece by piece, in its text or its binary
 * form. The caller loops: it asks want() for a count, reads at most that many bytes and hands them
 * to feed(), until the state leaves `more`. feed() gathers them in one buffer, tells the two forms
 * apart by the first byte and passes a whole header to the matching parser, which finishes the
 * reader or ends it in fail().
 */
#include "net/proxy_header.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <vector>

namespace server {

namespace {

// The length is given because the fifth byte is NUL, where a plain literal would end.
constexpr std::string_view kV2Signature("\r\n\r\n\0\r\nQUIT\n", 12);
constexpr size_t kV2Fixed = 16; // signature, version and command, family, length

bool port(const std::string& text, std::uint16_t& out) {
    // At most five digits keep the value under 100000, so it cannot overflow. A leading zero is
    // refused, though "0" alone passes.
    if (text.empty() || text.size() > 5 || (text.size() > 1 && text[0] == '0'))
        return false;
    unsigned value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(ch - '0');
    }
    if (value > 65535)
        return false;
    out = static_cast<std::uint16_t>(value);
    return true;
}

} // namespace

size_t ProxyHeaderReader::want() const {
    if (state_ != State::more)
        return 0;
    if (buf_.empty() || buf_[0] == 'P')
        return 1; // a version 1 line ends where its CRLF is: one byte at a time
    if (buf_.size() < kV2Fixed)
        return kV2Fixed - buf_.size();
    size_t length =
        (static_cast<unsigned char>(buf_[14]) << 8) | static_cast<unsigned char>(buf_[15]);
    // With a length field of 12 and 16 bytes held, 28 - 16 = 12 are due; at 28 held the result is
    // 0, which feed() takes as a whole header.
    return kV2Fixed + length - buf_.size();
}

ProxyHeaderReader::State ProxyHeaderReader::fail(std::string why) {
    state_ = State::bad;
    error_ = std::move(why);
    return state_;
}

ProxyHeaderReader::State ProxyHeaderReader::feed(std::string_view bytes) {
    if (state_ != State::more)
        return state_;
    buf_.append(bytes);
    if (buf_[0] == 'P') {
        // Only as much as has come is compared, so "PRO" passes and "PRX" fails at once.
        if (std::string_view("PROXY ").substr(0, buf_.size()) !=
            std::string_view(buf_).substr(0, 6))
            return fail("it does not begin with \"PROXY \"");
        // The prefix has matched by now, so a line ending in CRLF has at least 8 bytes and
        // parseV1() can subtract 8. Testing this before the limit lets a line of exactly 107 bytes
        // through.
        if (buf_.size() >= 2 && buf_.compare(buf_.size() - 2, 2, "\r\n") == 0)
            return parseV1();
        if (buf_.size() >= kMaxV1)
            return fail("a version 1 line longer than " + std::to_string(kMaxV1) + " bytes");
        return state_;
    }
    if (buf_[0] != '\r')
        return fail("it is no PROXY header");
    size_t n = std::min(buf_.size(), kV2Signature.size());
    if (std::string_view(buf_).substr(0, n) != kV2Signature.substr(0, n))
        return fail("a version 2 header without its signature");
    if (buf_.size() < kV2Fixed || want() > 0)
        return state_;
    return parseV2();
}

ProxyHeaderReader::State ProxyHeaderReader::parseV1() {
    std::string line = buf_.substr(6, buf_.size() - 8);
    std::vector<std::string> words;
    size_t at = 0;
    for (;;) {
        size_t space = line.find(' ', at);
        // At the last word `space` is npos, and substr() cuts the huge count down to the end of
        // the line. Two spaces in a row make an empty word.
        words.push_back(line.substr(at, space - at));
        if (space == std::string::npos)
            break;
        at = space + 1;
    }
    if (words[0] == "UNKNOWN") {
        state_ = State::done;
        return state_;
    }
    if (words.size() != 5 || (words[0] != "TCP4" && words[0] != "TCP6"))
        return fail("a version 1 line that is not \"PROXY TCP4|TCP6 SOURCE DESTINATION SPORT "
                    "DPORT\" or \"PROXY UNKNOWN\"");
    sockaddr_storage s{};
    std::uint16_t sourcePort = 0, destinationPort = 0;
    bool four = words[0] == "TCP4";
    // The destination is checked for its form and then dropped; 16 bytes hold either kind of
    // address.
    unsigned char ignored[16];
    bool ok = port(words[3], sourcePort) && port(words[4], destinationPort);
    if (four) {
        auto* a = reinterpret_cast<sockaddr_in*>(&s);
        a->sin_family = AF_INET;
        a->sin_port = htons(sourcePort);
        ok = ok && inet_pton(AF_INET, words[1].c_str(), &a->sin_addr) == 1 &&
             inet_pton(AF_INET, words[2].c_str(), ignored) == 1;
    } else {
        auto* a = reinterpret_cast<sockaddr_in6*>(&s);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(sourcePort);
        ok = ok && inet_pton(AF_INET6, words[1].c_str(), &a->sin6_addr) == 1 &&
             inet_pton(AF_INET6, words[2].c_str(), ignored) == 1;
    }
    if (!ok)
        return fail("a version 1 line with a malformed address or port");
    source_ = s;
    state_ = State::done;
    return state_;
}

ProxyHeaderReader::State ProxyHeaderReader::parseV2() {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(buf_[i]); };
    unsigned version = byte(12) >> 4, command = byte(12) & 0x0f;
    if (version != 2)
        return fail("a version 2 header of version " + std::to_string(version));
    if (command > 1)
        return fail("a version 2 header with the unknown command " + std::to_string(command));
    size_t length = buf_.size() - kV2Fixed;
    unsigned family = byte(13);
    // Set early for the returns below; fail() still turns it into bad.
    state_ = State::done;
    if (command == 0) // LOCAL: the proxy's own connection
        return state_;
    const char* body = buf_.data() + kV2Fixed;
    sockaddr_storage s{};
    if (family == 0x11) { // TCP over IPv4
        if (length < 12)
            return fail("a version 2 header too short for its IPv4 addresses");
        auto* a = reinterpret_cast<sockaddr_in*>(&s);
        a->sin_family = AF_INET;
        // The 12 bytes are two 4-byte addresses and two 2-byte ports, so the source port is at 8.
        // The fields are already in network order and need no htons(). Bytes past them are
        // ignored.
        std::memcpy(&a->sin_addr, body, 4);
        std::memcpy(&a->sin_port, body + 8, 2);
        source_ = s;
    } else if (family == 0x21) { // TCP over IPv6
        if (length < 36)
            return fail("a version 2 header too short for its IPv6 addresses");
        auto* a = reinterpret_cast<sockaddr_in6*>(&s);
        a->sin6_family = AF_INET6;
        std::memcpy(&a->sin6_addr, body, 16);
        // Here 16 + 16 + 2 + 2 = 36 bytes are needed, and the source port is at 32.
        std::memcpy(&a->sin6_port, body + 32, 2);
        source_ = s;
    }
    // Any other family (UNSPEC, UDP, Unix sockets) names no client address: the proxy's own.
    return state_;
}

bool looksLikeProxyHeader(std::string_view first) {
    if (first.size() >= 5 && first.substr(0, 5) == "PROXY")
        return true;
    return first.size() >= 6 && first.substr(0, 6) == kV2Signature.substr(0, 6);
}

} // namespace server
