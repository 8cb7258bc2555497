#include "game/reply_json.h"

namespace server {

std::string clientJson(const nlohmann::json& reply) {
    // Non-ASCII stays as UTF-8 bytes (the client copies those as they are); invalid UTF-8 cannot
    // occur because every stored text was checked, but is replaced rather than thrown on.
    std::string text = reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size() + 16);
    // A "%" only ever occurs inside a string of the dump: numbers, keywords and structure hold
    // none.
    for (char c : text) {
        if (c == '%')
            out += "\\u0025";
        else
            out += c;
    }
    return out;
}

} // namespace server
