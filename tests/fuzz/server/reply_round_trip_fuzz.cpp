// Round trip of reply texts: whatever valid text the server stores comes back, through the
// server's reply writer and the client's reply decoder, as exactly that text (as a value and as a
// key). Input bytes that are not valid UTF-8 are skipped: the server never stores such a text.
#include "game/reply_json.h"
#include "game/reply_writer.h"
#include "mynet/controller/ReplyDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    nlohmann::json reply;
    try {
        reply = nlohmann::json{{"s", 1}, {"text", text}, {"list", {text, 7}}, {text, "key"}};
        (void)reply.dump(); // throws on invalid UTF-8
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    std::string direct; // the text writer of the big replies writes what the tree gives
    server::appendJsonString(direct, text);
    if (direct != server::clientJson(nlohmann::json(text)))
        std::abort();
    mynet::DecodedReply back = mynet::decodeReply(server::clientJson(reply));
    if (back.value != reply)
        std::abort();
    return 0;
}
