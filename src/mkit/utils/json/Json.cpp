/*
 * Reads and writes JSON values leniently. Only decode() reports bad input by throwing; member(),
 * toNumber() and toText() answer unsuitable values with nullptr, 0 or a text form instead, so
 * callers can read a record without checking types first.
 */
#include "mkit/utils/json/Json.h"
#include "mkit/utils/debug/CT.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace mkit {

std::string Json::encode(const nlohmann::json& value) {
    // Invalid UTF-8 in a text is replaced rather than refused: a trace or request never fails.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json Json::decode(std::string_view text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw JsonError(std::string("malformed JSON: ") + e.what());
    }
}

// The pointer leads into object, so it is valid only while that object lives and the member is not
// removed.
const nlohmann::json* Json::member(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Unreadable text also gives 0, so a caller cannot tell it from a real zero.
double Json::toNumber(const nlohmann::json& value) {
    if (value.is_number())
        return value.get<double>();
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        auto b = s.find_first_not_of(" \t\r\n");
        if (b == std::string::npos)
            return 0;
        auto e = s.find_last_not_of(" \t\r\n");
        std::string t = s.substr(b, e - b + 1);
        // strtod sets errno on a range error but never clears it, so an old ERANGE would reject a
        // good number.
        errno = 0;
        char* end = nullptr;
        double v = std::strtod(t.c_str(), &end);
        // The whole trimmed text must be used up: " 12 " gives 12, while "12px" stops at the p and
        // "1e400" overflows, and both give 0.
        if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v))
            return 0;
        // Hexadecimal and "inf"/"nan" forms that strtod accepts are not numbers here.
        for (char c : t)
            if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.' ||
                  c == 'e' || c == 'E'))
                return 0;
        return v;
    }
    return 0;
}

std::string Json::toText(const nlohmann::json& value) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return "";
    if (value.is_boolean())
        return value.get<bool>() ? "true" : "false";
    // Integers skip the conversion to double, which would round long ids such as 9007199254740993.
    if (value.is_number_integer())
        return value.dump();
    if (value.is_number_float())
        return CT::formatNumber(value.get<double>());
    return encode(value);
}

} // namespace mkit
