#pragma once
// Turns the text of a game server reply into the reply object the models read.
//
// The server writes JSON whose texts may also carry percent escapes ("%uXXXX" for a UTF-16 code
// unit, "%XX" for the character with that code). Decoding:
//  1. The reply is read as JSON, with the percent escapes inside its strings (keys included)
//     decoded in the same left-to-right pass as the JSON escapes, so a decoded quote or backslash
//     stays a character of its string and an escaped backslash before "u" stays what it is.
//  2. Text that is not JSON has its percent escapes decoded over the whole text and is read
//     again (a reply that was percent-encoded as a whole).
//  3. If that fails too, the reply is {"s": <the decoded text>}. A reply that is JSON but not an
//     object (null, a number, a list, a text) is {"s": <its decoded text>} as well.
// The result is always an object; invalid UTF-8 is replaced by U+FFFD, never passed on.
//
// A text whose lists and objects nest deeper than mkit::JsonDepth::LIMIT, as read in step 1 or
// step 2, is not parsed at all: it is `tooDeep`, with an empty object, and the call fails. Nothing
// recursive (copying, comparing, writing a value) ever meets a reply deeper than the limit.
#include "mkit/utils/json/JsonDepth.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace mynet {

struct DecodedReply {
    nlohmann::json value; // always an object
    std::string text;     // the decoded text, for the trace
    bool tooDeep = false; // nested deeper than the client reads: the call failed, value is {}
};

DecodedReply decodeReply(std::string_view reply);

// One left-to-right pass: "%uXXXX" -> that UTF-16 code unit (surrogate pairs joined, a lone
// surrogate -> U+FFFD), "%XX" -> the character U+00XX; any other "%" and every other byte stay.
// The result is valid UTF-8.
std::string percentDecode(std::string_view text);

} // namespace mynet
