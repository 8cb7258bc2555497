#include "chat/chat_markup.h"

#include <algorithm>

namespace server {

namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Takes `word` from the front of `s`.
bool take(std::string_view& s, std::string_view word) {
    if (s.substr(0, word.size()) != word)
        return false;
    s.remove_prefix(word.size());
    return true;
}

// One of the game's own tags, whole: <b>, </b>, </font>, or <font> with an optional
// " color='#rrggbb'" and then an optional " size='n' " (1 to 3 digits, as the game writes it).
// A few comparisons, however long the tag: the filter calls it for every "<" that has a ">" near.
bool allowedTag(std::string_view tag) {
    if (tag == "<b>" || tag == "</b>" || tag == "</font>")
        return true;
    if (!take(tag, "<font"))
        return false;
    if (take(tag, " color='#")) {
        if (tag.size() < 7 || !std::all_of(tag.begin(), tag.begin() + 6, isHex) || tag[6] != '\'')
            return false;
        tag.remove_prefix(7);
    }
    if (take(tag, " size='")) {
        size_t digits = 0;
        while (digits < tag.size() && digits < 4 && isDigit(tag[digits]))
            ++digits;
        if (digits < 1 || digits > 3)
            return false;
        tag.remove_prefix(digits);
        if (!take(tag, "' "))
            return false;
    }
    return tag == ">";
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
    const std::string_view all(data);
    const size_t plainEnd = all.size() - unfinishedCharAtEnd(all);
    size_t i = 0;
    // The first ">" at or after i, found again only once i has passed it: each "<" then costs a
    // look at a tag's length at most, and the whole pass is linear in the input.
    size_t nextClose = all.find('>');
    while (i < all.size()) {
        size_t lt = all.find('<', i);
        size_t textEnd = std::min(lt, plainEnd);
        if (textEnd > i) {
            out.append(all.substr(i, textEnd - i));
            i = textEnd;
        }
        if (i >= all.size() || all[i] != '<')
            break; // the start of an unfinished character: held
        if (nextClose != std::string_view::npos && nextClose < i)
            nextClose = all.find('>', i);
        std::string_view window = all.substr(i, kMaxTag);
        size_t close = nextClose != std::string_view::npos && nextClose - i < kMaxTag
                           ? nextClose - i
                           : std::string_view::npos;
        if (close != std::string_view::npos) {
            if (allowedTag(window.substr(0, close + 1))) {
                out.append(window.substr(0, close + 1));
                i += close + 1;
                continue;
            }
        } else if (all.size() - i < kMaxTag && mayBecomeAllowed(window)) {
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
