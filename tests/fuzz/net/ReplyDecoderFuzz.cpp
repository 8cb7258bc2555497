// Fuzz target of the server reply decoder: any bytes give an object that can be written out
// again, and a JSON object without percent signs decodes to itself.
#include "mynet/controller/ReplyDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    mynet::DecodedReply d = mynet::decodeReply(text);
    if (!d.value.is_object())
        std::abort();
    (void)d.value.dump(); // throws on invalid UTF-8: the decoder must never pass it on
    (void)nlohmann::json(d.text).dump();
    if (text.find('%') == std::string_view::npos) {
        auto plain = nlohmann::json::parse(text, nullptr, false);
        if (!plain.is_discarded() && plain.is_object() && plain != d.value)
            std::abort();
    }
    (void)nlohmann::json(mynet::percentDecode(text)).dump();
    return 0;
}
