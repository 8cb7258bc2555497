#pragma once
// Validators of served files and the answer to conditional GETs: an entity tag of the content,
// a Last-Modified date, and whether If-None-Match / If-Modified-Since let a 304 go instead of
// the body.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// A strong entity tag of the bytes: "\"<32 hex digits of their BLAKE2b-128>\"".
std::string contentTag(std::string_view bytes);

// An HTTP date (IMF-fixdate, always GMT): "Sun, 06 Nov 1994 08:49:37 GMT".
std::string httpDate(std::time_t t);
// The time of an HTTP date in IMF-fixdate form; none for anything else.
std::optional<std::time_t> parseHttpDate(std::string_view text);

// Whether a GET with these request headers (null when absent) is answered with 304 Not
// Modified for a resource with this tag and modification time (none: not known). If-None-Match
// decides when present (a list of tags or "*", compared weakly); otherwise If-Modified-Since,
// when it is a valid date no earlier than the modification time.
bool notModified(const std::string& tag, std::optional<std::time_t> modified,
                 const char* ifNoneMatch, const char* ifModifiedSince);

} // namespace server
