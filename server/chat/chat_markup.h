#pragma once
// Chat lines are shown by every client as HTML. The game itself only ever sends bold tags and
// font tags with a colour (and perhaps a size), with "<" and ">" of typed text written as
// entities; any other tag a peer sends (pictures, links, ...) would be rendered by everybody
// else. The relay therefore passes those tags through and writes every other "<" as "&lt;".
//
// The bytes of one connection are filtered as one stream: a tag that arrives split over two reads
// is judged whole, and a UTF-8 character split over two reads is passed on whole, never cut.
#include <string>
#include <string_view>

namespace server {

class ChatMarkupFilter {
public:
    // Appends to `out` what can be decided with the bytes so far; keeps the start of one of the
    // game's tags that may still be completed, and the first bytes of an unfinished UTF-8
    // character. Anything else goes out at once.
    void feed(std::string_view in, std::string& out);
    // The stream ended: decides what is still held.
    void finish(std::string& out);
    bool holding() const { return !held_.empty(); }

    // The longest tag that is judged; a "<" without ">" within it is text.
    static constexpr size_t kMaxTag = 64;

private:
    std::string held_;
};

// One whole text at once (feed and finish).
std::string filterChatMarkup(const std::string& text);

} // namespace server
