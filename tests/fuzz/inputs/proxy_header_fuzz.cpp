// Fuzz target of the PROXY header a balancer sends the chat relay: read as the relay reads it,
// want() bytes at a time, the reader never asks for a byte past the header, ends done or bad
// within the protocol's bounds (107 bytes for a version 1 line, 16 + 65535 for version 2), and a
// client address it names is an IPv4 or IPv6 one.
#include "net/proxy_header.h"

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    server::ProxyHeaderReader reader;
    std::size_t used = 0;
    while (reader.state() == server::ProxyHeaderReader::State::more && used < size) {
        std::size_t want = reader.want();
        if (want == 0)
            std::abort();
        std::string_view piece = bytes.substr(used, want);
        used += piece.size();
        reader.feed(piece);
    }
    if (reader.state() != server::ProxyHeaderReader::State::more && reader.want() != 0)
        std::abort();
    if (reader.state() == server::ProxyHeaderReader::State::bad && reader.error().empty())
        std::abort();
    if (size > 0 && data[0] == 'P' && used > server::ProxyHeaderReader::kMaxV1)
        std::abort();
    if (used > 16 + 65535)
        std::abort();
    if (const auto& source = reader.source()) {
        if (reader.state() != server::ProxyHeaderReader::State::done ||
            (source->ss_family != AF_INET && source->ss_family != AF_INET6))
            std::abort();
    }
    return 0;
}
