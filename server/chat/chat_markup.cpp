#include "chat/chat_markup.h"

#include <regex>

namespace server {

std::string filterChatMarkup(const std::string& in) {
    static const std::regex allowed(
        R"(^(<b>|</b>|</font>|<font( color='#[0-9A-Fa-f]{6}')?( size='[0-9]{1,3}' )?>))");
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '<') {
            out += in[i];
            continue;
        }
        size_t close = in.find('>', i);
        if (close != std::string::npos && close - i < 64) {
            std::string tag = in.substr(i, close - i + 1);
            if (std::regex_match(tag, allowed)) {
                out += tag;
                i = close;
                continue;
            }
        }
        out += "&lt;";
    }
    return out;
}

} // namespace server
