// Fuzz target of the server reply decoder: any bytes give an object that can be written out
// again, a reply nested deeper than the limit is refused (an empty object, and nothing walks it),
// and a JSON object without percent signs decodes to itself.
#include "mkit/utils/json/JsonDepth.h"
#include "mynet/controller/ReplyDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using mkit::JsonDepth;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    mynet::DecodedReply d = mynet::decodeReply(text);
    if (!d.value.is_object())
        std::abort();
    if (d.tooDeep) {
        if (!d.value.empty())
            std::abort();
        if (JsonDepth::ofText(text) <= JsonDepth::LIMIT &&
            JsonDepth::ofText(mynet::percentDecode(text)) <= JsonDepth::LIMIT)
            std::abort(); // refused though no reading of it nests that deep
    } else if (JsonDepth::of(d.value) > JsonDepth::LIMIT) {
        std::abort(); // what reaches the models is never deeper than the limit
    }
    (void)d.value.dump(); // throws on invalid UTF-8: the decoder must never pass it on
    (void)nlohmann::json(d.text).dump();
    if (!d.tooDeep && text.find('%') == std::string_view::npos) {
        auto plain = nlohmann::json::parse(text, nullptr, false);
        if (!plain.is_discarded() && plain.is_object() && plain != d.value)
            std::abort();
    }
    (void)nlohmann::json(mynet::percentDecode(text)).dump();
    return 0;
}
