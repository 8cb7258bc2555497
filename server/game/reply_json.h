#pragma once
// Writes a reply object as JSON text that survives the client's reply decoding unchanged.
//
// The client does not hand the reply straight to a JSON parser: it first turns every backslash-u
// into "%u" and then decodes percent escapes ("%uXXXX" and "%XX") over the whole text. A stored
// text holding "%22" or a backslash followed by "u" would therefore break the whole reply (and
// with it the site view of every player standing there), or change what is shown. So every "%"
// is written as the escape \u0025, and every backslash escape of the text as \u005c followed by
// the rest of the escape: after the client's decoding step the text is the plain JSON that gives
// back exactly the stored values.
#include <nlohmann/json.hpp>

#include <string>

namespace server {

std::string clientJson(const nlohmann::json& reply);

// The client's decoding step (backslash-u to "%u", then one left-to-right pass of percent
// escapes, producing UTF-8), kept here so that tests can check the round trip.
std::string clientDecode(const std::string& text);

} // namespace server
