#include "chat/chat_markup.h"

#include <algorithm>
#include <regex>

namespace server {

namespace {

bool allowedTag(const std::string& tag) {
    static const std::regex allowed(
        R"(^(<b>|</b>|</font>|<font( color='#[0-9A-Fa-f]{6}')?( size='[0-9]{1,3}' )?>))");
    return std::regex_match(tag, allowed);
}

// Whether `start` (a "<" and what followed it so far) can still grow into an allowed tag.
bool mayBecomeAllowed(std::string_view start) {
    for (std::string_view whole : {"<b>", "</b>", "</font>", "<font"})
        if (whole.substr(0, std::min(whole.size(), start.size())) ==
                start.substr(0, whole.size()) &&
            start.size() <= whole.size())
            return true;
    if (start.substr(0, 5) != "<font")
        return false;
    return start.find_first_not_of(" color='#0123456789abcdefABCDEFsize", 5) == std::string::npos;
}

// Bytes at the end of `text` that begin a UTF-8 character whose other bytes have not come yet.
size_t unfinishedCharAtEnd(std::string_view text) {
    size_t n = text.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        auto c = static_cast<unsigned char>(text[n - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return need > back ? back : 0;
    }
    return 0;
}

} // namespace

void ChatMarkupFilter::feed(std::string_view in, std::string& out) {
    std::string data = std::move(held_);
    held_.clear();
    data.append(in);
    size_t i = 0;
    size_t plainEnd = data.size() - unfinishedCharAtEnd(data);
    while (i < data.size()) {
        char c = data[i];
        if (c != '<') {
            if (i >= plainEnd)
                break; // the start of an unfinished character: held
            out += c;
            ++i;
            continue;
        }
        size_t close = data.find('>', i);
        if (close != std::string::npos && close - i < kMaxTag) {
            std::string tag = data.substr(i, close - i + 1);
            if (allowedTag(tag)) {
                out += tag;
                i = close + 1;
                continue;
            }
        } else if (close == std::string::npos && data.size() - i < kMaxTag &&
                   mayBecomeAllowed(std::string_view(data).substr(i))) {
            break; // a tag of the game's that may still be completed: held
        }
        out += "&lt;";
        ++i;
    }
    held_ = data.substr(i);
}

void ChatMarkupFilter::finish(std::string& out) {
    while (!held_.empty()) {
        std::string rest = std::move(held_);
        held_.clear();
        if (rest[0] == '<') {
            // Nothing more comes: the "<" is text, and what followed it is filtered anew.
            out += "&lt;";
            feed(std::string_view(rest).substr(1), out);
        } else {
            out += rest; // the bytes of a character that never finished: passed as they came
        }
    }
}

std::string filterChatMarkup(const std::string& text) {
    ChatMarkupFilter f;
    std::string out;
    out.reserve(text.size());
    f.feed(text, out);
    f.finish(out);
    return out;
}

} // namespace server
