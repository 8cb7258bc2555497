// Fuzz target of the chat relay's markup filter: the same bytes give the same output however the
// stream is cut into reads; what comes out has no "<" but those of the game's own tags (bold and
// font), and text with no "<" passes unchanged.
#include "chat/chat_markup.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
bool onlyGameTags(const std::string& out) {
    for (std::size_t at = out.find('<'); at != std::string::npos; at = out.find('<', at + 1)) {
        std::string_view rest = std::string_view(out).substr(at);
        if (!(rest.starts_with("<b>") || rest.starts_with("</b>") || rest.starts_with("<font") ||
              rest.starts_with("</font>")))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::size_t step = 1 + data[0] % 32;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string whole = server::filterChatMarkup(text);
    server::ChatMarkupFilter filter;
    std::string cut;
    for (std::size_t at = 0; at < text.size(); at += step)
        filter.feed(std::string_view(text).substr(at, step), cut);
    filter.finish(cut);
    if (cut != whole || filter.holding() || !onlyGameTags(whole))
        std::abort();
    if (text.find('<') == std::string::npos && whole != text)
        std::abort();
    return 0;
}
