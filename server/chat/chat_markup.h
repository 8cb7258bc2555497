#pragma once
// Chat lines are shown by every client as HTML. The game itself only ever sends bold tags and
// font tags with a colour (and perhaps a size), with "<" and ">" of typed text written as
// entities; any other tag a peer sends (pictures, links, ...) would be rendered by everybody
// else. The relay therefore passes those tags through and writes every other "<" as "&lt;".
#include <string>

namespace server {

std::string filterChatMarkup(const std::string& chunk);

} // namespace server
