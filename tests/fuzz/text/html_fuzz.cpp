// Markup parser: never crashes, always yields valid UTF-8 text covered by its spans, and what
// it writes back reads as the same text and writes the same markup again.
#include "engine/text/HtmlText.h"
#include "engine/util/Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    TextFormat base = TextFormat::defaults();
    std::uint32_t features = size ? HTML_ALL & (data[0] | 0x40) : HTML_ALL;
    StyledText st = parseHtml(in, base, features);
    if (!utf8::valid(st.text()))
        std::abort();
    std::size_t at = 0;
    for (const FormatSpan& sp : st.spans()) {
        if (sp.begin != at || sp.end <= sp.begin)
            std::abort();
        at = sp.end;
    }
    if (at != st.text().size())
        std::abort();
    std::string html = toHtml(st, base);
    StyledText again = parseHtml(html, base);
    if (again.text() != st.text())
        std::abort();
    if (toHtml(again, base) != html)
        std::abort();
    return 0;
}
