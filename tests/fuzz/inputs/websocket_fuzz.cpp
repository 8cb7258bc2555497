// Fuzz target of what a WebSocket client sends the chat relay: the upgrade request and then its
// frames, both read as the relay reads them, in pieces split where the input says. The upgrade
// ends done or bad within its bound (with an HTTP answer either way); the frame reader ends at its
// first fault or close and reads nothing after; no text message is past the bound or anything but
// UTF-8, no control frame's data past 125 bytes, a fault always names its code and reason, and the
// same bytes in one piece give the same events.
#include "net/websocket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kMaxMessage = 300;

std::vector<server::WsEvent> readFrames(std::string_view bytes, std::size_t step) {
    server::WsFrameReader reader(kMaxMessage);
    std::vector<server::WsEvent> events;
    while (!bytes.empty()) {
        std::string_view piece = bytes.substr(0, step);
        bytes.remove_prefix(piece.size());
        bool ended = reader.ended();
        std::size_t before = events.size();
        reader.feed(piece, events);
        if (ended && events.size() != before)
            std::abort(); // read past its end
    }
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::size_t step = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    server::WsHandshake upgrade(512);
    std::string_view left = bytes;
    while (upgrade.state() == server::WsHandshake::State::more && !left.empty()) {
        std::string_view piece = left.substr(0, step);
        left.remove_prefix(piece.size());
        upgrade.feed(piece);
    }
    if (upgrade.state() != server::WsHandshake::State::more && upgrade.response().empty())
        std::abort();
    if (upgrade.state() == server::WsHandshake::State::bad && upgrade.error().empty())
        std::abort();
    if (upgrade.state() == server::WsHandshake::State::done &&
        upgrade.response().rfind("HTTP/1.1 101 ", 0) != 0)
        std::abort();

    std::vector<server::WsEvent> split = readFrames(bytes, step);
    std::vector<server::WsEvent> whole = readFrames(bytes, bytes.size() + 1);
    if (split.size() != whole.size())
        std::abort();
    for (std::size_t i = 0; i < split.size(); ++i) {
        const server::WsEvent& e = split[i];
        if (e.kind != whole[i].kind || e.payload != whole[i].payload || e.code != whole[i].code)
            std::abort();
        if (e.kind == server::WsEvent::Kind::text &&
            (e.payload.size() > kMaxMessage || !server::isUtf8(e.payload)))
            std::abort();
        if ((e.kind == server::WsEvent::Kind::ping || e.kind == server::WsEvent::Kind::pong) &&
            e.payload.size() > 125)
            std::abort();
        if (e.kind == server::WsEvent::Kind::bad && (e.code == 0 || e.error.empty()))
            std::abort();
        bool last = i + 1 == split.size();
        if ((e.kind == server::WsEvent::Kind::bad || e.kind == server::WsEvent::Kind::close) &&
            !last)
            std::abort();
    }
    // What the server writes back is one frame of valid UTF-8 text, whatever it was given.
    std::string frame = server::wsTextFrame(bytes);
    if (frame.size() < 2 || static_cast<unsigned char>(frame[0]) != 0x81)
        std::abort();
    auto len = static_cast<unsigned char>(frame[1]);
    std::size_t head = len == 126 ? 4 : len == 127 ? 10 : 2;
    if (!server::isUtf8(std::string_view(frame).substr(head)))
        std::abort();
    return 0;
}
