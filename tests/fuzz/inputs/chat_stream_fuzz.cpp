// Fuzz target of the chat stream on the client: the bytes a chat connection delivers, cut into
// reads anywhere (even inside a character), are handed on up to the last whole character and the
// rest is held for the next read, as the socket's reader does; every piece then goes into the chat
// log the way the chat panel shows it. Nothing is lost or doubled, valid UTF-8 stays valid piece
// by piece, and the log never keeps more than its line limit.
#include "engine/core/Loop.h"
#include "engine/util/Utf8.h"
#include "mkit/MkitSetting.h"
#include "mkit/ui/controls/MoChatTextField.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static engine::Loop loop(engine::Loop::Time::Virtual);
    mkit::MkitSetting::traceMode = false;
    if (size < 1)
        return 0;
    // The first byte sets the read sizes (1 to 16 bytes), the rest is the stream.
    const std::size_t step = 1 + data[0] % 16;
    const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool wasValid = engine::utf8::valid(stream);
    auto log = engine::make<mkit::MoChatTextField>();
    log->maxLine = 5;
    std::string held, handedOn;
    for (std::size_t at = 0; at < stream.size(); at += step) {
        held += stream.substr(at, step);
        const std::size_t tail = engine::utf8::unfinishedTail(held);
        std::string piece = held.substr(0, held.size() - tail);
        held.erase(0, held.size() - tail);
        if (piece.empty())
            continue;
        if (wasValid && !engine::utf8::valid(piece))
            std::abort();
        handedOn += piece;
        log->push(piece);
        if (log->chatArray.size() > 5)
            std::abort();
    }
    if (handedOn + held != stream || held.size() > 3)
        std::abort();
    return 0;
}
