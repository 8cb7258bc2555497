#pragma once
// Writes a reply object as JSON text that the client's reply decoder reads back unchanged.
//
// The client decodes percent escapes ("%uXXXX", "%XX") inside the strings of a reply in the same
// pass as the JSON escapes. A stored text holding "%22" or "%u0041" would therefore reach the
// screen as a quote or an "A". So every "%" is written as the JSON escape \u0025, which the
// decoder turns back into a plain "%"; every other character is written as standard JSON
// (backslashes as "\\", quotes as "\"", control characters as \u00XX), which the decoder leaves
// to its JSON parser.
#include <nlohmann/json.hpp>

#include <string>

namespace server {

std::string clientJson(const nlohmann::json& reply);

} // namespace server
