#pragma once
// JSON text and the untyped object of the game (nlohmann::json), plus the reading rules for
// records that come from the server: a number may arrive as a text that holds a number, an id may
// arrive as a number, and nulls count as absent.
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace mkit {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Json {
    // Standard JSON text of the value.
    static std::string encode(const nlohmann::json& value);
    // The parsed value; malformed text throws JsonError saying where and why.
    static nlohmann::json decode(std::string_view text);

    // The member `key` of an object, or nullptr when the value is no object, the member is
    // missing or null.
    static const nlohmann::json* member(const nlohmann::json& object, const std::string& key);
    // A number: numbers as they are, booleans as 0/1, a text holding a number as that number,
    // anything else 0.
    static double toNumber(const nlohmann::json& value);
    // A text: texts as they are, numbers in their shortest form (7, not 7.0), booleans as
    // "true"/"false", null as "", anything else as its JSON text.
    static std::string toText(const nlohmann::json& value);
};

} // namespace mkit
