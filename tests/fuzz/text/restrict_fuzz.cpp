// Restrict patterns: any pattern parses, and filtering keeps valid UTF-8 that the pattern allows.
#include "engine/text/Restrict.h"
#include "engine/util/Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    // The first NUL byte divides the input: "a-z", NUL, "Bob" gives the pattern "a-z" and the text
    // "Bob". With no NUL the whole input is the pattern and the text is empty.
    std::size_t cut = all.find('\0');
    std::string_view pattern = all.substr(0, cut);
    std::string text = utf8::sanitize(cut == std::string_view::npos ? "" : all.substr(cut + 1));
    CharRestriction r(pattern);
    std::string kept = r.filter(text);
    if (!utf8::valid(kept) || kept.size() > text.size())
        std::abort();
    // utf8::next moves i past the character it returns, so the loop has no step of its own.
    for (std::size_t i = 0; i < kept.size();)
        if (!r.allows(utf8::next(kept, i)))
            std::abort();
    return 0;
}
